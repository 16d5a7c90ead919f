// The mathematics of CRC-16 folding (the CRC of crc16.h), shared by the
// 128-bit fold (crc16_folding.cpp) and the wide ones (crc16_wide_folding.cpp):
// the fold constants and the operations on one SSE register.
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
// again.  A register carried d bits on takes the same two multiplications
// by x^(d+64) mod P and x^d mod P, so several registers ("lanes") fold
// blocks far ahead of each other and the multiplications of one step do
// not wait for each other; at the end they are folded into one.  Its
// sixteen bytes have, as a message, the CRC of all the data before them,
// which the tables then take on to the last bytes.  A 256- or 512-bit
// register holds two or four such 16-byte blocks side by side, each
// multiplied on its own by the same instruction.
#ifndef VU_DOV_CATALOGUE_CRC16_FOLD_STEPS_H
#define VU_DOV_CATALOGUE_CRC16_FOLD_STEPS_H

#include <emmintrin.h>
#include <stdint.h>
#include <wmmintrin.h>

#include "crc16_tables.h"

// The library is built for any i386 processor; only the functions that
// use these instructions are compiled for them.
#define FOLDING_TARGET __attribute__((target("pclmul,sse2")))

namespace crc16_fold {

constexpr uint32_t kBlockBytes = 16;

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

// A step of `blocks` 16-byte blocks, for each block of a register of up
// to 512 bits (a narrower register loads the first 16 or 32 bytes).
struct alignas(64) WideStep {
    FoldStep block[4];
};

constexpr WideStep OverBlocks(uint32_t blocks)
{
    const FoldStep step = MakeFoldStep(static_cast<int>(8 * kBlockBytes * blocks));
    return WideStep{{step, step, step, step}};
}

inline constexpr WideStep kOverOneBlock = OverBlocks(1);

// The operations of the 128-bit fold on one SSE register (the lanes'
// driver, crc16_fold_lanes.h, takes them as it takes the wide ones).
struct XmmFold {
    using Register = __m128i;
    static constexpr uint32_t kBytes = 16;

    FOLDING_TARGET static __m128i Load(const uint8_t* bytes)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }

    FOLDING_TARGET static __m128i Step(const WideStep& step)
    {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(&step));
    }

    // The register `reg` carried on by `step`, with the block `next` added.
    FOLDING_TARGET static __m128i Fold(__m128i reg, __m128i step, __m128i next)
    {
        __m128i low = _mm_clmulepi64_si128(reg, step, 0x00);
        __m128i high = _mm_clmulepi64_si128(reg, step, 0x11);
        return _mm_xor_si128(_mm_xor_si128(low, high), next);
    }

    // The first register of a run with the CRC so far added into its first
    // two bytes, as the tables' first step adds it.
    FOLDING_TARGET static __m128i WithCrc(__m128i first, uint16_t crc)
    {
        return _mm_xor_si128(first, _mm_cvtsi32_si128(crc));
    }

    // The CRC of the data that `reg` stands for and the `count` bytes after
    // it: their whole blocks folded in one by one, the rest by tables.  (A
    // wider register's Finish folds its blocks down to one and calls this.)
    FOLDING_TARGET static uint16_t Finish(__m128i reg, const uint8_t* bytes, uint32_t count)
    {
        const __m128i overOneBlock = Step(kOverOneBlock);
        for (; count >= kBlockBytes; count -= kBlockBytes, bytes += kBlockBytes)
            reg = Fold(reg, overOneBlock, Load(bytes));
        alignas(16) uint8_t folded[kBlockBytes];
        _mm_store_si128(reinterpret_cast<__m128i*>(folded), reg);
        return UpdateCrc16ByTables(UpdateCrc16ByTables(0, folded, kBlockBytes), bytes, count);
    }
};

}  // namespace crc16_fold

#endif
