// CRC-16 by carry-less multiplication (PCLMULQDQ) in SSE registers,
// sixty-four bytes per step (the mathematics: crc16_fold_steps.h, the
// lanes: crc16_fold_lanes.h), and the processor test that chooses the
// widest fold.
#include <cpuid.h>
#include <immintrin.h>

#include "crc16_fold_steps.h"
#include "crc16_folding.h"

using namespace crc16_fold;

namespace {

static_assert(kCrc16FoldingMinBytes == 4 * XmmFold::kBytes, "folding starts with one register in each of four lanes");

// The bits of XCR0 for the registers the OS saves and restores: the XMM
// registers and the upper halves of the YMM registers; the AVX-512 opmask
// registers, the upper halves of ZMM0-15 and ZMM16-31 (all of which an
// OS that keeps any AVX-512 state keeps).
enum : uint32_t {
    kXcr0Sse = 1u << 1,
    kXcr0Avx = 1u << 2,
    kXcr0Opmask = 1u << 5,
    kXcr0ZmmHigh256 = 1u << 6,
    kXcr0HighZmm = 1u << 7,
};

// CPUID leaf 7 (subleaf 0), the bits the wide folds need.
enum : uint32_t {
    kLeaf7EbxAvx2 = 1u << 5,
    kLeaf7EbxAvx512F = 1u << 16,
    kLeaf7EcxVpclmulqdq = 1u << 10,
};

// The lower 32 bits of XCR0: the register state the OS keeps.
__attribute__((target("xsave"))) uint32_t SavedRegisterState()
{
    return static_cast<uint32_t>(_xgetbv(0));
}

// 0 when the processor has no PCLMULQDQ with SSE2, else 128, 256 (also
// VPCLMULQDQ and AVX2, with the YMM registers saved by the OS) or 512
// (also AVX-512F, with the opmask and ZMM registers saved).
int AskFoldingWidth()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_PCLMUL) == 0 || (edx & bit_SSE2) == 0)
        return 0;
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0)
        return 128;
    const uint32_t state = SavedRegisterState();
    unsigned int ebx7 = 0, ecx7 = 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx7, &ecx7, &edx) == 0)
        return 128;
    const bool wide = (ebx7 & kLeaf7EbxAvx2) != 0 && (ecx7 & kLeaf7EcxVpclmulqdq) != 0;
    if (!wide || (state & (kXcr0Sse | kXcr0Avx)) != (kXcr0Sse | kXcr0Avx))
        return 128;
    const uint32_t zmmState = kXcr0Opmask | kXcr0ZmmHigh256 | kXcr0HighZmm;
    if ((ebx7 & kLeaf7EbxAvx512F) == 0 || (state & zmmState) != zmmState)
        return 256;
    return 512;
}

// 0 not yet asked, else the width plus one.  Every thread that asks finds
// the same answer, so a race only asks twice.
int gFoldingWidth;

}  // namespace

int Crc16FoldingWidth()
{
    int known = __atomic_load_n(&gFoldingWidth, __ATOMIC_RELAXED);
    if (known == 0) {
        known = AskFoldingWidth() + 1;
        __atomic_store_n(&gFoldingWidth, known, __ATOMIC_RELAXED);
    }
    return known - 1;
}

#define FOLD_FUNCTION UpdateCrc16ByFolding
#define FOLD_TARGET FOLDING_TARGET
#define FOLD_WIDTH XmmFold
#define FOLD_SHORT_RUN UpdateCrc16ByTables
#include "crc16_fold_lanes.h"
