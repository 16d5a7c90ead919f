// CRC-16 by carry-less multiplication in 256- and 512-bit registers
// (VPCLMULQDQ): the 128-bit fold of crc16_fold_steps.h on two or four
// blocks side by side in each register, in the four lanes of
// crc16_fold_lanes.h, 128 or 256 bytes per step.  In 32-bit mode there
// are eight vector registers: four lanes, the step and the two products of
// a lane.  At the end one register is left, whose halves fold onto each
// other down to one block, and the 128-bit fold finishes.
#include <immintrin.h>

#include "crc16_fold_steps.h"
#include "crc16_folding.h"
#include "crc16_wide_folding.h"

using namespace crc16_fold;

// The 128-bit fold's instructions too, since its finish is inlined here.
#define FOLDING_256_TARGET __attribute__((target("pclmul,sse2,avx2,vpclmulqdq")))
#define FOLDING_512_TARGET __attribute__((target("pclmul,sse2,avx2,avx512f,vpclmulqdq")))

namespace {

// The operations of the fold on one AVX2 register of two blocks.
struct YmmFold {
    using Register = __m256i;
    static constexpr uint32_t kBytes = 32;

    FOLDING_256_TARGET static __m256i Load(const uint8_t* bytes)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    }

    FOLDING_256_TARGET static __m256i Step(const WideStep& step)
    {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(&step));
    }

    // XmmFold::Fold on both blocks.
    FOLDING_256_TARGET static __m256i Fold(__m256i reg, __m256i step, __m256i next)
    {
        __m256i low = _mm256_clmulepi64_epi128(reg, step, 0x00);
        __m256i high = _mm256_clmulepi64_epi128(reg, step, 0x11);
        return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
    }

    FOLDING_256_TARGET static __m256i WithCrc(__m256i first, uint16_t crc)
    {
        return _mm256_xor_si256(first, _mm256_zextsi128_si256(_mm_cvtsi32_si128(crc)));
    }

    // XmmFold::Finish after the first block is carried onto the second.
    FOLDING_256_TARGET static uint16_t Finish(__m256i reg, const uint8_t* bytes, uint32_t count)
    {
        const __m128i block = XmmFold::Fold(_mm256_castsi256_si128(reg), XmmFold::Step(kOverOneBlock),
                                            _mm256_extracti128_si256(reg, 1));
        return XmmFold::Finish(block, bytes, count);
    }
};

// The operations of the fold on one AVX-512 register of four blocks.
struct ZmmFold {
    using Register = __m512i;
    static constexpr uint32_t kBytes = 64;

    FOLDING_512_TARGET static __m512i Load(const uint8_t* bytes)
    {
        return _mm512_loadu_si512(bytes);
    }

    FOLDING_512_TARGET static __m512i Step(const WideStep& step)
    {
        return _mm512_load_si512(&step);
    }

    // XmmFold::Fold on all four blocks; the two products and the next
    // blocks added in one instruction.
    FOLDING_512_TARGET static __m512i Fold(__m512i reg, __m512i step, __m512i next)
    {
        __m512i low = _mm512_clmulepi64_epi128(reg, step, 0x00);
        __m512i high = _mm512_clmulepi64_epi128(reg, step, 0x11);
        return _mm512_ternarylogic_epi64(low, high, next, 0x96);
    }

    FOLDING_512_TARGET static __m512i WithCrc(__m512i first, uint16_t crc)
    {
        return _mm512_xor_si512(first, _mm512_zextsi128_si512(_mm_cvtsi32_si128(crc)));
    }

    // YmmFold::Finish after the first two blocks are carried onto the last
    // two.  The halves by vector element numbers: GCC 12's
    // _mm512_castsi512_si256 and _mm512_extracti64x4_epi64 start from an
    // undefined register that its warnings take for an uninitialized one.
    FOLDING_512_TARGET static uint16_t Finish(__m512i reg, const uint8_t* bytes, uint32_t count)
    {
        static constexpr WideStep kOverTwoBlocks = OverBlocks(2);
        const __m256i half = YmmFold::Fold(__builtin_shufflevector(reg, reg, 0, 1, 2, 3), YmmFold::Step(kOverTwoBlocks),
                                           __builtin_shufflevector(reg, reg, 4, 5, 6, 7));
        return YmmFold::Finish(half, bytes, count);
    }
};

static_assert(kCrc16Folding256MinBytes == 4 * YmmFold::kBytes, "the fold starts with one register in each lane");
static_assert(kCrc16Folding512MinBytes == 4 * ZmmFold::kBytes, "the fold starts with one register in each lane");

}  // namespace

#define FOLD_FUNCTION UpdateCrc16ByFolding256
#define FOLD_TARGET FOLDING_256_TARGET
#define FOLD_WIDTH YmmFold
#define FOLD_SHORT_RUN UpdateCrc16ByFolding
#include "crc16_fold_lanes.h"

#define FOLD_FUNCTION UpdateCrc16ByFolding512
#define FOLD_TARGET FOLDING_512_TARGET
#define FOLD_WIDTH ZmmFold
#define FOLD_SHORT_RUN UpdateCrc16ByFolding256
#include "crc16_fold_lanes.h"
