// The table-driven CRC-16 and each one by carry-less multiplication (SSE,
// AVX2, AVX-512) against the definition, bit by bit: every length around
// each fold's steps and thresholds, from every alignment, carried on across
// any split.  Each fold is called directly, so that the narrower ones stay
// tested on a processor that has the wider.
#include <gtest/gtest.h>

#include "common/sample_data.h"
#include "vu_dov/catalogue/crc16.h"
#include "vu_dov/catalogue/crc16_folding.h"
#include "vu_dov/catalogue/crc16_tables.h"
#include "vu_dov/catalogue/crc16_wide_folding.h"

namespace {

uint16_t BitByBit(const uint8_t* bytes, size_t count, uint16_t crc = 0)
{
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

TEST(Crc16, MatchesItsDefinitionAtEveryLengthAndSplit)
{
    EXPECT_EQ(UpdateCrc16(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xBB3D);
    std::vector<uint8_t> data = sample::Random(100);
    for (uint32_t length = 0; length <= data.size(); ++length) {
        uint16_t whole = BitByBit(data.data(), length);
        EXPECT_EQ(UpdateCrc16(0, data.data(), length), whole) << length;
        for (uint32_t split = 0; split <= length; split += 7)
            EXPECT_EQ(UpdateCrc16(UpdateCrc16(0, data.data(), split), data.data() + split, length - split), whole)
                << length << " split at " << split;
    }
}

// The compiler's own reading of CPUID and XCR0 (which also asks whether
// the OS keeps the YMM and ZMM registers) allows the same folds.
TEST(Crc16, ChoosesTheWidestFoldTheProcessorAndItsOsAllow)
{
    __builtin_cpu_init();
    const bool wide = __builtin_cpu_supports("vpclmulqdq") != 0 && __builtin_cpu_supports("avx2") != 0;
    int expected = 0;
    if (__builtin_cpu_supports("pclmul") != 0 && __builtin_cpu_supports("sse2") != 0)
        expected = !wide ? 128 : __builtin_cpu_supports("avx512f") != 0 ? 512 : 256;
    EXPECT_EQ(Crc16FoldingWidth(), expected);
}

struct CrcWay {
    const char* name;
    uint16_t (*update)(uint16_t crc, const uint8_t* bytes, uint32_t count);
    int foldingWidth;  // what Crc16FoldingWidth() must allow
    const char* lacking;
};

void PrintTo(const CrcWay& way, std::ostream* os)
{
    *os << way.name;
}

const CrcWay kCrcWays[] = {
    {"tables", UpdateCrc16ByTables, 0, ""},
    {"folding", UpdateCrc16ByFolding, 128, "has no PCLMULQDQ"},
    {"folding256", UpdateCrc16ByFolding256, 256, "has no VPCLMULQDQ with AVX2, or its OS keeps no YMM registers"},
    {"folding512", UpdateCrc16ByFolding512, 512, "has no VPCLMULQDQ with AVX-512F, or its OS keeps no ZMM registers"},
    {"chosen", UpdateCrc16, 0, ""},
};

class Crc16Way : public ::testing::TestWithParam<CrcWay> {
protected:
    void SetUp() override
    {
        if (Crc16FoldingWidth() < GetParam().foldingWidth)
            GTEST_SKIP() << "this processor " << GetParam().lacking;
    }
};

// Up to 1100 bytes: past twice the widest fold's 256-byte step and the
// 64-, 128- and 256-byte thresholds, with every partial step after them;
// from each start within a 64-byte line.
TEST_P(Crc16Way, EveryLengthUpTo1100FromEveryAlignment)
{
    const auto update = GetParam().update;
    const uint32_t longest = 1100;
    std::vector<uint8_t> data = sample::Random(longest + 64, 5);
    for (uint32_t start = 0; start < 64; ++start) {
        const uint8_t* bytes = data.data() + start;
        uint16_t fromZero = 0, carried = 0x1D0F;
        for (uint32_t length = 0; length <= longest; ++length) {
            ASSERT_EQ(update(0, bytes, length), fromZero) << "start " << start << " length " << length;
            ASSERT_EQ(update(0x1D0F, bytes, length), carried) << "carried on, start " << start << " length " << length;
            if (length < longest) {
                fromZero = BitByBit(bytes + length, 1, fromZero);
                carried = BitByBit(bytes + length, 1, carried);
            }
        }
    }
}

// A member's CRC is carried on window by window, each as much as the
// output accepted: whole windows of each size, and pieces of every kind
// of length around the steps.
TEST_P(Crc16Way, OneMebibyteAndSevenWholeAndInPieces)
{
    const auto update = GetParam().update;
    const uint32_t length = (1u << 20) + 7;
    std::vector<uint8_t> data = sample::Random(length + 3, 6);
    const uint32_t pieceCycle[] = {8192, 1, 63, 64, 65, 4095, 17, 2048, 130, 8191, 16, 0, 300, 255, 256, 257, 127, 128, 129, 767};
    for (uint32_t start : {0u, 3u}) {
        const uint8_t* bytes = data.data() + start;
        const uint16_t whole = BitByBit(bytes, length);
        EXPECT_EQ(update(0, bytes, length), whole) << "start " << start;
        for (uint32_t window : {2048u, 4096u, 8192u}) {
            uint16_t crc = 0;
            for (uint32_t at = 0; at < length; at += window)
                crc = update(crc, bytes + at, std::min(window, length - at));
            EXPECT_EQ(crc, whole) << "start " << start << " windows of " << window;
        }
        uint16_t crc = 0;
        size_t next = 0;
        for (uint32_t at = 0; at < length; next = (next + 1) % std::size(pieceCycle)) {
            uint32_t piece = std::min(pieceCycle[next], length - at);
            crc = update(crc, bytes + at, piece);
            at += piece;
        }
        EXPECT_EQ(crc, whole) << "start " << start << " in pieces";
    }
}

#if defined(__i386__)
// `update` called with the stack pointer `offset` bytes past a multiple
// of 16 at the call, as a host built for the older i386 convention (4-byte
// stack alignment) may call the library; the current convention has 0.
template <int offset>
uint16_t CallWithStackOffset(uint16_t (*update)(uint16_t, const uint8_t*, uint32_t), uint16_t crc,
                             const uint8_t* bytes, uint32_t count)
{
    uint32_t result = reinterpret_cast<uintptr_t>(update);
    uint32_t wideCrc = crc;
    // Three 4-byte arguments follow the 16-byte boundary, less `offset`.
    asm volatile("mov %%esp, %%esi\n\t"
                 "and $-16, %%esp\n\t"
                 "sub $(4 + 16 - %c[offset]), %%esp\n\t"
                 "push %[count]\n\t"
                 "push %[bytes]\n\t"
                 "push %[crc]\n\t"
                 "call *%%eax\n\t"
                 "mov %%esi, %%esp\n\t"
                 : "+a"(result)
                 : [crc] "c"(wideCrc), [bytes] "d"(bytes), [count] "D"(count), [offset] "i"(offset)
                 : "esi", "memory", "cc");
    return static_cast<uint16_t>(result);
}

TEST_P(Crc16Way, WorksWhenCalledWithTheStackAlignedToFourBytesOnly)
{
    const auto update = GetParam().update;
    std::vector<uint8_t> data = sample::Random(8192 + 5, 7);
    const uint16_t whole = BitByBit(data.data() + 5, 8192);
    EXPECT_EQ(CallWithStackOffset<0>(update, 0, data.data() + 5, 8192), whole);
    EXPECT_EQ(CallWithStackOffset<4>(update, 0, data.data() + 5, 8192), whole);
    EXPECT_EQ(CallWithStackOffset<8>(update, 0, data.data() + 5, 8192), whole);
    EXPECT_EQ(CallWithStackOffset<12>(update, 0, data.data() + 5, 8192), whole);
}
#endif

INSTANTIATE_TEST_SUITE_P(Ways, Crc16Way, ::testing::ValuesIn(kCrcWays),
                         [](const ::testing::TestParamInfo<CrcWay>& info) { return std::string(info.param.name); });

}  // namespace
