// CRC-16 by carry-less multiplication in 256- and 512-bit registers
// (VPCLMULQDQ): the 128-bit fold of crc16_fold_steps.h on two or four
// blocks side by side in each register, four registers (lanes) at a time,
// 128 or 256 bytes per step.  In 32-bit mode there are eight vector
// registers: four lanes, the step and the two products of a lane.  At the
// end the lanes fold into one register, that register into one block, and
// the 128-bit fold finishes.
#include <immintrin.h>

#include "crc16_fold_steps.h"
#include "crc16_folding.h"
#include "crc16_wide_folding.h"

using namespace crc16_fold;

// The 128-bit fold's instructions too, since its finish is inlined here.
#define FOLDING_256_TARGET __attribute__((target("pclmul,sse2,avx2,vpclmulqdq")))
#define FOLDING_512_TARGET __attribute__((target("pclmul,sse2,avx2,avx512f,vpclmulqdq")))

namespace {

constexpr uint32_t kLanes = 4, kYmmBytes = 32, kZmmBytes = 64;

// A step for each block of a 512-bit register; its first half, for each
// block of a 256-bit one.
struct alignas(64) WideStep {
    FoldStep block[4];
};

constexpr WideStep OverBlocksInEach(int blocks)
{
    const FoldStep step = OverBlocks(blocks);
    return WideStep{{step, step, step, step}};
}

constexpr WideStep kOver2Blocks = OverBlocksInEach(2);
constexpr WideStep kOver4Blocks = OverBlocksInEach(4);
constexpr WideStep kOver8Blocks = OverBlocksInEach(8);
constexpr WideStep kOver16Blocks = OverBlocksInEach(16);

FOLDING_256_TARGET inline __m256i LoadYmm(const uint8_t* bytes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

FOLDING_256_TARGET inline __m256i YmmStep(const WideStep& step)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(&step));
}

// Fold for both blocks of a register.
FOLDING_256_TARGET inline __m256i FoldYmm(__m256i reg, __m256i step, __m256i next)
{
    __m256i low = _mm256_clmulepi64_epi128(reg, step, 0x00);
    __m256i high = _mm256_clmulepi64_epi128(reg, step, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
}

// FinishFolding for a register of two blocks: its whole 32-byte runs
// folded in, then its first block onto its second.
FOLDING_256_TARGET inline uint16_t FinishYmm(__m256i reg, const uint8_t* bytes, uint32_t count)
{
    const __m256i overOneYmm = YmmStep(kOver2Blocks);
    for (; count >= kYmmBytes; count -= kYmmBytes, bytes += kYmmBytes)
        reg = FoldYmm(reg, overOneYmm, LoadYmm(bytes));
    __m128i block = Fold(_mm256_castsi256_si128(reg), LoadStep(kOverOneBlock), _mm256_extracti128_si256(reg, 1));
    return FinishFolding(block, bytes, count);
}

FOLDING_512_TARGET inline __m512i LoadZmm(const uint8_t* bytes)
{
    return _mm512_loadu_si512(bytes);
}

FOLDING_512_TARGET inline __m512i ZmmStep(const WideStep& step)
{
    return _mm512_load_si512(&step);
}

// The halves of a 512-bit register (by vector element numbers: GCC 12's
// _mm512_castsi512_si256 and _mm512_extracti64x4_epi64 start from an
// undefined register that its warnings take for an uninitialized one).
FOLDING_512_TARGET inline __m256i LowHalf(__m512i reg)
{
    return __builtin_shufflevector(reg, reg, 0, 1, 2, 3);
}

FOLDING_512_TARGET inline __m256i HighHalf(__m512i reg)
{
    return __builtin_shufflevector(reg, reg, 4, 5, 6, 7);
}

// Fold for all four blocks of a register; the two products and the next
// blocks added in one instruction.
FOLDING_512_TARGET inline __m512i FoldZmm(__m512i reg, __m512i step, __m512i next)
{
    __m512i low = _mm512_clmulepi64_epi128(reg, step, 0x00);
    __m512i high = _mm512_clmulepi64_epi128(reg, step, 0x11);
    return _mm512_ternarylogic_epi64(low, high, next, 0x96);
}

}  // namespace

// The caller's stack may be aligned to 4 bytes only, as the older i386
// convention has it, and a register spilled to it needs 32 or 64.
FOLDING_256_TARGET __attribute__((force_align_arg_pointer))
uint16_t UpdateCrc16ByFolding256(uint16_t crc, const uint8_t* bytes, uint32_t count)
{
    if (count < kCrc16Folding256MinBytes)
        return UpdateCrc16ByFolding(crc, bytes, count);
    __m256i lane0 = _mm256_xor_si256(LoadYmm(bytes), _mm256_zextsi128_si256(StartingCrc(crc)));
    __m256i lane1 = LoadYmm(bytes + kYmmBytes);
    __m256i lane2 = LoadYmm(bytes + 2 * kYmmBytes);
    __m256i lane3 = LoadYmm(bytes + 3 * kYmmBytes);
    bytes += kLanes * kYmmBytes;
    count -= kLanes * kYmmBytes;
    const __m256i overAllLanes = YmmStep(kOver8Blocks);
    for (; count >= kLanes * kYmmBytes; count -= kLanes * kYmmBytes, bytes += kLanes * kYmmBytes) {
        lane0 = FoldYmm(lane0, overAllLanes, LoadYmm(bytes));
        lane1 = FoldYmm(lane1, overAllLanes, LoadYmm(bytes + kYmmBytes));
        lane2 = FoldYmm(lane2, overAllLanes, LoadYmm(bytes + 2 * kYmmBytes));
        lane3 = FoldYmm(lane3, overAllLanes, LoadYmm(bytes + 3 * kYmmBytes));
    }
    // Lane 0 onto lane 2 and lane 1 onto lane 3 (two registers on), then
    // the first of those onto the second.
    const __m256i overTwoYmm = YmmStep(kOver4Blocks);
    __m256i reg = FoldYmm(FoldYmm(lane0, overTwoYmm, lane2), YmmStep(kOver2Blocks), FoldYmm(lane1, overTwoYmm, lane3));
    return FinishYmm(reg, bytes, count);
}

FOLDING_512_TARGET __attribute__((force_align_arg_pointer))
uint16_t UpdateCrc16ByFolding512(uint16_t crc, const uint8_t* bytes, uint32_t count)
{
    if (count < kCrc16Folding512MinBytes)
        return UpdateCrc16ByFolding256(crc, bytes, count);
    __m512i lane0 = _mm512_xor_si512(LoadZmm(bytes), _mm512_zextsi128_si512(StartingCrc(crc)));
    __m512i lane1 = LoadZmm(bytes + kZmmBytes);
    __m512i lane2 = LoadZmm(bytes + 2 * kZmmBytes);
    __m512i lane3 = LoadZmm(bytes + 3 * kZmmBytes);
    bytes += kLanes * kZmmBytes;
    count -= kLanes * kZmmBytes;
    const __m512i overAllLanes = ZmmStep(kOver16Blocks);
    for (; count >= kLanes * kZmmBytes; count -= kLanes * kZmmBytes, bytes += kLanes * kZmmBytes) {
        lane0 = FoldZmm(lane0, overAllLanes, LoadZmm(bytes));
        lane1 = FoldZmm(lane1, overAllLanes, LoadZmm(bytes + kZmmBytes));
        lane2 = FoldZmm(lane2, overAllLanes, LoadZmm(bytes + 2 * kZmmBytes));
        lane3 = FoldZmm(lane3, overAllLanes, LoadZmm(bytes + 3 * kZmmBytes));
    }
    const __m512i overTwoZmm = ZmmStep(kOver8Blocks);
    const __m512i overOneZmm = ZmmStep(kOver4Blocks);
    __m512i reg = FoldZmm(FoldZmm(lane0, overTwoZmm, lane2), overOneZmm, FoldZmm(lane1, overTwoZmm, lane3));
    for (; count >= kZmmBytes; count -= kZmmBytes, bytes += kZmmBytes)
        reg = FoldZmm(reg, overOneZmm, LoadZmm(bytes));
    // The first two blocks onto the last two.
    __m256i half = FoldYmm(LowHalf(reg), YmmStep(kOver2Blocks), HighHalf(reg));
    return FinishYmm(half, bytes, count);
}
