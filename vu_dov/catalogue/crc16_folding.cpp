// CRC-16 by carry-less multiplication (PCLMULQDQ), sixty-four bytes per
// step, and the processor test that allows it.
//
// Read as the CRC reads it, a run of bytes is a polynomial over GF(2)
// whose first coefficient is the lowest bit of the first byte.  Sixteen
// bytes loaded into an SSE register keep that order (bit k is the
// coefficient of x^(127-k)), and a register R stands for the data so far
// when the two are congruent modulo the CRC's polynomial P.  The next
// sixteen bytes N make the data R x^128 + N.  With R = H x^64 + L, whose
// halves H and L are the register's low and high 64 bits, that is
// H (x^192 mod P) + L (x^128 mod P) + N: two multiplications of a half by a
// 16-bit constant, each a product of under 80 bits that fits the register
// again.  Four registers fold four blocks 64 bytes ahead at a time, so the
// multiplications of one step do not wait for each other; at the end they
// are folded into one.  Its sixteen bytes have, as a message, the CRC of
// all the data before them, which the tables then take on to the last
// bytes.
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>

#include "crc16_folding.h"
#include "crc16_tables.h"

// The library is built for any i386 processor; only the functions that
// use these instructions are compiled for them.
#define FOLDING_TARGET __attribute__((target("pclmul,sse2")))

namespace {

enum { kBlockBytes = 16, kLanes = 4 };
static_assert(kCrc16FoldingMinBytes >= kLanes * kBlockBytes, "folding starts with one block per lane");

// x^16 + x^15 + x^2 + 1, bit i the coefficient of x^i (0xA001 reflected).
constexpr uint32_t kPolynomial = 0x18005;

// x^power mod P, bit i the coefficient of x^i.
constexpr uint32_t PowerOfXModP(int power)
{
    uint32_t r = 1;
    for (int i = 0; i < power; ++i) {
        r <<= 1;
        if ((r & 0x10000) != 0)
            r ^= kPolynomial;
    }
    return r;
}

// A polynomial of degree below 16 as a 64-bit half of a register holds a
// polynomial of degree below 64: the coefficient of x^i at bit 63 - i.
constexpr uint64_t AsHalf(uint32_t poly)
{
    uint64_t half = 0;
    for (int i = 0; i < 16; ++i)
        if (((poly >> i) & 1) != 0)
            half |= uint64_t{1} << (63 - i);
    return half;
}

// The two multipliers that carry a register `distance` bits on: for its
// low half (the higher powers) x^(distance + 64) mod P, for its high half
// x^distance mod P, each one power lower, since a product of two 64-bit
// halves comes out in 127 bits, one place short of the register's 128.
struct alignas(16) FoldStep {
    uint64_t forLowHalf;
    uint64_t forHighHalf;
};

constexpr FoldStep MakeFoldStep(int distance)
{
    return FoldStep{AsHalf(PowerOfXModP(distance + 63)), AsHalf(PowerOfXModP(distance - 1))};
}

constexpr FoldStep kOverOneBlock = MakeFoldStep(8 * kBlockBytes);
constexpr FoldStep kOverAllLanes = MakeFoldStep(8 * kBlockBytes * kLanes);

// 0 not yet asked, 1 no, 2 yes.  Every thread that asks finds the same
// answer, so a race only asks twice.
int gFoldingAvailability;

FOLDING_TARGET inline __m128i LoadBlock(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

FOLDING_TARGET inline __m128i LoadStep(const FoldStep& step)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(&step));
}

// The register `reg` carried on by `step`, with the block `next` added.
FOLDING_TARGET inline __m128i Fold(__m128i reg, __m128i step, __m128i next)
{
    __m128i low = _mm_clmulepi64_si128(reg, step, 0x00);
    __m128i high = _mm_clmulepi64_si128(reg, step, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

}  // namespace

bool Crc16FoldingAvailable()
{
    int known = __atomic_load_n(&gFoldingAvailability, __ATOMIC_RELAXED);
    if (known == 0) {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        bool has = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PCLMUL) != 0 && (edx & bit_SSE2) != 0;
        known = has ? 2 : 1;
        __atomic_store_n(&gFoldingAvailability, known, __ATOMIC_RELAXED);
    }
    return known == 2;
}

// The caller's stack may be aligned to 4 bytes only, as the older i386
// convention has it, and a register spilled to it needs 16.
FOLDING_TARGET __attribute__((force_align_arg_pointer))
uint16_t UpdateCrc16ByFolding(uint16_t crc, const uint8_t* bytes, uint32_t count)
{
    if (count < kCrc16FoldingMinBytes)
        return UpdateCrc16ByTables(crc, bytes, count);
    // The register of the CRC so far adds into the first two bytes, as the
    // tables' first step adds it.
    __m128i lane0 = _mm_xor_si128(LoadBlock(bytes), _mm_cvtsi32_si128(crc));
    __m128i lane1 = LoadBlock(bytes + kBlockBytes);
    __m128i lane2 = LoadBlock(bytes + 2 * kBlockBytes);
    __m128i lane3 = LoadBlock(bytes + 3 * kBlockBytes);
    bytes += kLanes * kBlockBytes;
    count -= kLanes * kBlockBytes;
    const __m128i overAllLanes = LoadStep(kOverAllLanes);
    for (; count >= kLanes * kBlockBytes; count -= kLanes * kBlockBytes, bytes += kLanes * kBlockBytes) {
        lane0 = Fold(lane0, overAllLanes, LoadBlock(bytes));
        lane1 = Fold(lane1, overAllLanes, LoadBlock(bytes + kBlockBytes));
        lane2 = Fold(lane2, overAllLanes, LoadBlock(bytes + 2 * kBlockBytes));
        lane3 = Fold(lane3, overAllLanes, LoadBlock(bytes + 3 * kBlockBytes));
    }
    const __m128i overOneBlock = LoadStep(kOverOneBlock);
    __m128i reg = Fold(Fold(Fold(lane0, overOneBlock, lane1), overOneBlock, lane2), overOneBlock, lane3);
    for (; count >= kBlockBytes; count -= kBlockBytes, bytes += kBlockBytes)
        reg = Fold(reg, overOneBlock, LoadBlock(bytes));
    alignas(16) uint8_t folded[kBlockBytes];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), reg);
    return UpdateCrc16ByTables(UpdateCrc16ByTables(0, folded, kBlockBytes), bytes, count);
}
