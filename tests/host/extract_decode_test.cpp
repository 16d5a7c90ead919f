// Compressed members (-lh4- to -lh7-) through VwDoSpecial: round trips of
// the project's encoder over data of every kind and sizes around every
// window multiple, the host-visible rhythm of reads, writes and progress,
// and the ways a member fails.
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "extract_support.h"
#include "lib/bit_writer.h"
#include "lib/lh5_encoder.h"
#include "lib/lz77.h"

namespace {

using extract_support::Archive;
using extract_support::Lib;
using extract_support::OpenAndList;
using lzhtools::Member;

struct Method {
    const char* name;
    lzhtools::Lh5Options options;
    uint32_t window;
};

const Method kLh5{"-lh5-", lzhtools::Lh5Options(), 8192};
const Method kLh4{"-lh4-", lzhtools::Lh4Options(), 4096};
const Method kLh6{"-lh6-", lzhtools::Lh6Options(), 32768};
const Method kLh7{"-lh7-", lzhtools::Lh7Options(), 65536};

// Full windows, each followed by its percent of the member's original
// size (`size` unless given), then the rest and 100.
void ExpectRhythm(const host::Extraction& x, uint32_t size, uint32_t window, uint32_t original = 0)
{
    if (original == 0)
        original = size;
    std::vector<uint32_t> writes, percents;
    for (uint64_t done = window; done <= size; done += window) {
        writes.push_back(window);
        percents.push_back(static_cast<uint32_t>(done * 100 / original));
    }
    if (size % window != 0)
        writes.push_back(size % window);
    percents.push_back(100);
    EXPECT_EQ(x.writeSizes, writes);
    EXPECT_EQ(x.percents, percents);
}

// Every member of one archive, extracted in turn by one instance, comes
// out whole as its input, in full windows of `window` bytes.
void ExpectEachComesOut(const std::vector<Member>& members, const std::vector<std::vector<uint8_t>>& inputs,
                        uint32_t window)
{
    host::Session s(Lib(), Archive(members));
    OpenAndList(s);
    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(members[i].name);
        host::Extraction x = s.Extract(static_cast<uint32_t>(i));
        EXPECT_EQ(x.resultWord, 0);
        EXPECT_TRUE(x.bytes == inputs[i]);
        ExpectRhythm(x, static_cast<uint32_t>(inputs[i].size()), window);
    }
}

struct RoundTrip {
    const char* kind;
    std::vector<uint8_t> (*make)(size_t, uint32_t);
};

class Compressed : public ::testing::TestWithParam<std::tuple<Method, RoundTrip>> {};

TEST_P(Compressed, RoundTripsAroundEveryWindowMultiple)
{
    const auto& [method, kind] = GetParam();
    const uint32_t w = method.window;
    std::vector<uint32_t> sizes = {1, 2, 3};
    for (uint32_t k : {1u, 2u, 3u, 4u})
        for (int32_t delta : {-1, 0, 1})
            sizes.push_back(k * w + delta);
    sizes.push_back(70000);   // over one block of 65536 codes for random data

    std::vector<Member> members;
    std::vector<std::vector<uint8_t>> inputs;
    for (uint32_t size : sizes) {
        inputs.push_back(kind.make(size, size));
        members.push_back(lzhtools::PackedMember(method.name, "m" + std::to_string(size),
                                                 lzhtools::EncodeLh5(inputs.back(), method.options),
                                                 inputs.back()));
    }
    // Small blocks: many headers per member.
    lzhtools::Lh5Options small = method.options;
    small.codesPerBlock = 700;
    inputs.push_back(kind.make(30000, 9));
    members.push_back(lzhtools::PackedMember(method.name, "small-blocks", lzhtools::EncodeLh5(inputs.back(), small),
                                             inputs.back()));

    ExpectEachComesOut(members, inputs, w);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Compressed,
    ::testing::Combine(::testing::Values(kLh5, kLh4, kLh6, kLh7),
                       ::testing::Values(RoundTrip{"text", extract_support::Text},
                                         RoundTrip{"binary", extract_support::Binary},
                                         RoundTrip{"random", extract_support::Random},
                                         RoundTrip{"runs", extract_support::Runs})),
    [](const auto& info) {
        std::string name = std::string(std::get<0>(info.param).name).substr(1, 3) + "_" + std::get<1>(info.param).kind;
        return name;
    });

// Records where each read of the archive stream starts and what it asks.
struct Read {
    uint32_t at, count;
};
std::vector<Read>* reads = nullptr;
int32_t (*memRead)(VwStream*, void*, uint32_t, uint32_t*) = nullptr;

int32_t RecordingRead(VwStream* self, void* dst, uint32_t count, uint32_t* delivered)
{
    reads->push_back({reinterpret_cast<host::MemStream*>(self)->pos, count});
    return memRead(self, dst, count, delivered);
}

// The packed bytes are read in order, each read asking for 8192 or the
// bytes left, none beyond them, so the next member needs no seek.
TEST(Compressed, PackedBytesAreReadInRunsAndNoneBeyond)
{
    std::vector<uint8_t> data = extract_support::Random(30000, 3);
    std::vector<uint8_t> packed = lzhtools::EncodeLh5(data);
    ASSERT_GT(packed.size(), 2u * 8192);
    lzhtools::Layout layout;
    host::Session s(Lib(), Archive({lzhtools::PackedMember("-lh5-", "m", packed, data),
                                    lzhtools::StoredMember("next", {7, 7})},
                                   &layout));
    OpenAndList(s);
    std::vector<Read> log;
    reads = &log;
    memRead = s.archive.ops.read;
    s.archive.ops.read = RecordingRead;
    host::Extraction x = s.Extract(0);
    int seeks = s.archive.seeks;
    EXPECT_EQ(s.Extract(1).bytes, std::vector<uint8_t>({7, 7}));
    EXPECT_EQ(s.archive.seeks, seeks) << "the stream stood at the next header";
    s.archive.ops.read = memRead;
    EXPECT_EQ(x.resultWord, 0);
    EXPECT_TRUE(x.bytes == data);
    const uint32_t end = layout.dataPos[0] + static_cast<uint32_t>(packed.size());
    uint32_t at = layout.dataPos[0];
    for (const Read& r : log) {
        if (r.at < layout.dataPos[0] || r.at >= end)
            continue;
        ASSERT_EQ(r.at, at) << "in order, each byte once";
        EXPECT_EQ(r.count, std::min<uint32_t>(8192, end - at)) << "at " << r.at;
        at += r.count;
    }
    EXPECT_EQ(at, end);
}

// For levels 0 and 1 the packed size counts the extended headers, and the
// next header follows it: the decoder reads none of its bytes, and that
// header comes out next, also where the chain fills the whole packed size
// and leaves the member no data.
TEST(Compressed, BudgetLeavesOutTheExtendedHeaders)
{
    std::vector<uint8_t> data = extract_support::Binary(12000);
    std::vector<uint8_t> packed = lzhtools::EncodeLh5(data);
    for (uint8_t level : {0, 1}) {
        for (bool noData : {false, true}) {
            SCOPED_TRACE("level " + std::to_string(level) + (noData ? ", no data" : ""));
            Member m = lzhtools::PackedMember("-lh5-", "m.bin", noData ? std::vector<uint8_t>() : packed, data, level);
            m.ext.push_back(lzhtools::RawExt(0x40, std::string("\x20\x00", 2)));
            m.ext.push_back(lzhtools::RawExt(0x54, std::string(20, '\x11')));
            lzhtools::Layout layout;
            host::Session s(Lib(), Archive({m, lzhtools::StoredMember("next", {1, 2})}, &layout));
            OpenAndList(s);
            host::Extraction x = s.Extract(0);
            EXPECT_EQ(x.resultWord, noData ? 1 : 0);
            EXPECT_TRUE(noData ? x.bytes.empty() : x.bytes == data);
            EXPECT_EQ(s.archive.pos, layout.headerPos[1]) << "not a byte of the next header";
            host::Extraction next = s.Extract(1);
            EXPECT_EQ(next.resultWord, 0);
            EXPECT_EQ(next.bytes, std::vector<uint8_t>({1, 2}));
        }
    }
}

TEST(Compressed, NothingIsAllocatedWhileExtracting)
{
    std::vector<uint8_t> data = extract_support::Text(50000);
    host::Session s(Lib(), Archive({lzhtools::PackedMember("-lh5-", "m", lzhtools::EncodeLh5(data), data),
                                    lzhtools::StoredMember("s", extract_support::Random(20000))}));
    OpenAndList(s);
    auto inUse = [] {
        struct mallinfo2 mi = mallinfo2();
        return mi.uordblks + mi.hblkhd;
    };
    // The first member decoded allocates the instance's decoding buffer
    // for its window (64 KiB and a little slack), kept until close; seen
    // where the allocator is the one mallinfo2 tells of (not under ASan).
    {
        const size_t before = inUse();
        void* volatile probe = malloc(100000);
        const bool told = inUse() != before;
        free(probe);
        EXPECT_EQ(s.Extract(0).bytes, data);
        const size_t grown = inUse() - before;
        if (told)
            EXPECT_TRUE(grown >= 65536 && grown < 65536 + 256) << grown;
    }
    for (uint32_t row : {0u, 1u}) {
        host::MemStream out;
        out.written.reserve(60000);
        out.writeSizes.reserve(20);
        host::ProgressScript progress;
        progress.percents.reserve(20);
        size_t baseline = 0, highest = 0;
        progress.answer = [&](int, uint32_t) {
            highest = std::max(highest, inUse());
            return 0;
        };
        VwExtractRequest request{};
        request.output = out.stream();
        request.memberIndex = row;
        uint16_t result = 0xFFFF;
        baseline = inUse();
        s.filter.doSpecial(s.archive.stream(), &request, &host::ProgressScript::Routine, progress.User(), &result, 0,
                           s.inst);
        size_t after = inUse();
        EXPECT_EQ(result, 0);
        EXPECT_LE(highest, baseline) << "row " << row;
        EXPECT_EQ(after, baseline) << "row " << row;
    }
}

// Packed data of 20000 bytes of text for the failure cases.
struct Failing : ::testing::Test {
    std::vector<uint8_t> data = extract_support::Text(20000, 5);
    std::vector<uint8_t> packed = lzhtools::EncodeLh5(data);
};

TEST_F(Failing, AShortWriteEndsTheMemberAtOnce)
{
    host::Session s(Lib(), Archive({lzhtools::PackedMember("-lh5-", "m", packed, data)}));
    OpenAndList(s);
    for (int failing : {0, 2}) {
        host::StreamFaults faults;
        faults.shortWriteAtCall = failing;
        faults.writeAccepts = 1;
        host::Extraction x = s.Extract(0, nullptr, faults);
        EXPECT_EQ(x.resultWord, 1) << "write " << failing;
        EXPECT_EQ(x.fault, kFaultOutputShort) << "write " << failing;
        EXPECT_EQ(x.writeSizes.size(), static_cast<size_t>(failing + 1));
        EXPECT_EQ(x.percents.size(), static_cast<size_t>(failing)) << "no progress after it";
    }
}

TEST_F(Failing, AStopEndsTheMemberAfterItsWindow)
{
    host::Session s(Lib(), Archive({lzhtools::PackedMember("-lh5-", "m", packed, data)}));
    OpenAndList(s);
    host::ProgressScript progress;
    progress.stopAtCall = 1;
    host::Extraction x = s.Extract(0, &progress);
    EXPECT_EQ(x.resultWord, 1);
    EXPECT_EQ(x.fault, kFaultStoppedByHost);
    EXPECT_TRUE(x.bytes == std::vector<uint8_t>(data.begin(), data.begin() + 16384));
    EXPECT_EQ(x.percents, std::vector<uint32_t>({40, 81}));
}

TEST_F(Failing, PackedBytesCutByTheEndOfTheArchive)
{
    lzhtools::Layout layout;
    std::vector<uint8_t> bytes = Archive({lzhtools::PackedMember("-lh5-", "m", packed, data)}, &layout);
    bytes.resize(layout.dataPos[0] + packed.size() - 30);
    host::Session s(Lib(), bytes);
    OpenAndList(s);
    host::Extraction x = s.Extract(0);
    EXPECT_EQ(x.resultWord, 1);
    EXPECT_EQ(x.fault, kFaultCut);
    EXPECT_LT(x.bytes.size(), data.size()) << "decoding stops where the packed data run out";
    EXPECT_GT(x.bytes.size(), 8192u) << "what the bytes read decode to comes out";
    ExpectRhythm(x, static_cast<uint32_t>(x.bytes.size()), 8192, 20000);
}

TEST_F(Failing, DamagedDataEndsTheMemberWithWhatCameBefore)
{
    // A first block of 9000 codes of the single symbol 'A', then a block
    // whose character code is the single symbol 510, which names none.
    lzhtools::BitWriter w;
    w.Put(9000, 16);
    w.PutPattern("00000 00000 000000000 001000001 0000 0000");
    w.Put(1, 16);
    w.PutPattern("00000 00000 000000000 111111110 0000 0000");
    data.assign(20000, 'A');
    host::Session s(Lib(), Archive({lzhtools::PackedMember("-lh5-", "m", w.Finish(), data)}));
    OpenAndList(s);
    host::Extraction x = s.Extract(0);
    EXPECT_EQ(x.resultWord, 1);
    EXPECT_EQ(x.fault, kFaultRefusedTable);
    EXPECT_TRUE(x.bytes == std::vector<uint8_t>(data.begin(), data.begin() + 9000));
    EXPECT_EQ(x.writeSizes, std::vector<uint32_t>({8192, 808}));
    EXPECT_EQ(x.percents, std::vector<uint32_t>({40, 100}));
}

// Codes the decoding loop's fast path takes the long way, among many that
// it takes from its tables, in one block: literals and a length whose
// codes are longer than the character table (every byte value but 'a' to
// 'i' a few times only), and positions that take more bits than a fast
// step (a few matches a whole window back, among many at every position
// code below, so that theirs is long and takes the most extra bits), each
// followed by a code that the loop looks up ahead.
class CompressedLongCodes : public ::testing::TestWithParam<Method> {};

TEST_P(CompressedLongCodes, ComeOutAmongTheShortOnes)
{
    const Method& method = GetParam();
    const uint32_t w = method.window;
    // A window's worth of bytes first, in long matches, for the matches a
    // window back.
    std::vector<lzhtools::LzToken> tokens;
    for (uint8_t b : extract_support::Random(300, 11))
        tokens.push_back(lzhtools::LzToken{0, static_cast<uint8_t>(b % 9 + 'a'), 0});
    for (uint32_t filled = 300; filled < w; filled += 200)
        tokens.push_back(lzhtools::LzToken{200, 0, 300});
    for (uint32_t round = 0; round < 40; ++round) {
        for (uint32_t b = 0; b < 256; b += 40)
            tokens.push_back(lzhtools::LzToken{0, static_cast<uint8_t>(b + round), 0});
        tokens.push_back(lzhtools::LzToken{static_cast<uint16_t>(round == 7 ? 250 : 3), 0, 2});
        for (uint32_t i = 0; i < 300; ++i) {
            const uint32_t distance = (1u << (i / 3 % (method.options.dictBits - 1))) + i % 7;
            tokens.push_back(i % 3 == 0 ? lzhtools::LzToken{static_cast<uint16_t>(3 + i % 5), 0, distance}
                                        : lzhtools::LzToken{0, 'a', 0});
        }
        tokens.push_back(lzhtools::LzToken{4, 0, w - 1 - round * 3});
        tokens.push_back(lzhtools::LzToken{0, static_cast<uint8_t>(200 + round), 0});
    }
    lzhtools::Lh5Options oneBlock = method.options;
    oneBlock.codesPerBlock = 65536;
    const std::vector<uint8_t> bytes = lzhtools::LzExpand(tokens, w);
    ExpectEachComesOut({lzhtools::PackedMember(method.name, "long-codes", lzhtools::EncodeLh5Tokens(tokens, oneBlock),
                                               bytes)},
                       {bytes}, w);
}

INSTANTIATE_TEST_SUITE_P(Methods, CompressedLongCodes, ::testing::Values(kLh5, kLh4, kLh6, kLh7),
                         [](const auto& info) { return std::string(info.param.name).substr(1, 3); });

// -lhx-: matches up to the whole 512 KiB window back, among them the
// farthest of a position with 16 extra bits (2^16 + 1 back) and of one
// with 18 (2^19 - 1 back), in blocks of a few codes and of many, and the
// encoder's own output of data whose repeats lie beyond -lh7-'s window.
TEST(Compressed, LhxMatchesReachTheWholeWindowBack)
{
    const uint32_t kWindow = 1u << 19;
    std::vector<lzhtools::LzToken> tokens;
    for (uint8_t b : extract_support::Random(kWindow + 1000, 4))
        tokens.push_back(lzhtools::LzToken{0, b, 0});
    for (uint32_t distance : {kWindow - 1, (1u << 16) + 1, kWindow, 1u, (1u << 18) + 1, (1u << 17) - 1, kWindow - 1})
        tokens.push_back(lzhtools::LzToken{static_cast<uint16_t>(3 + distance % 200), 0, distance});
    for (uint8_t b : extract_support::Random(kWindow, 5))
        tokens.push_back(lzhtools::LzToken{0, b, 0});
    tokens.push_back(lzhtools::LzToken{256, 0, kWindow - 1});
    const std::vector<uint8_t> tokenBytes = lzhtools::LzExpand(tokens, kWindow);
    lzhtools::Lh5Options small = lzhtools::LhxOptions();
    small.codesPerBlock = 3;

    std::vector<uint8_t> far = extract_support::Random(200000, 6);
    const std::vector<uint8_t> text = extract_support::Text(250000, 2);
    far.insert(far.end(), text.begin(), text.end());
    far.insert(far.end(), far.begin(), far.begin() + 200000);   // 450,000 bytes back

    std::vector<Member> members = {
        lzhtools::PackedMember("-lhx-", "tokens", lzhtools::EncodeLh5Tokens(tokens, lzhtools::LhxOptions()),
                               tokenBytes),
        lzhtools::PackedMember("-lhx-", "small-blocks", lzhtools::EncodeLh5Tokens(tokens, small), tokenBytes),
        lzhtools::PackedMember("-lhx-", "far", lzhtools::EncodeLh5(far, lzhtools::LhxOptions()), far),
    };
    ExpectEachComesOut(members, {tokenBytes, tokenBytes, far}, kWindow);
}

TEST(Compressed, ALastMatchRunningPastTheSizeIsCut)
{
    // -lh4-: 4094 literals and a match of 20; the member's size ends the
    // output 4 bytes into the second window.
    std::vector<lzhtools::LzToken> tokens;
    std::vector<uint8_t> head = extract_support::Random(4094, 8);
    for (uint8_t b : head)
        tokens.push_back(lzhtools::LzToken{0, b, 0});
    tokens.push_back(lzhtools::LzToken{20, 0, 1000});
    std::vector<uint8_t> full = lzhtools::LzExpand(tokens, 4096);
    std::vector<uint8_t> expected(full.begin(), full.begin() + 4100);
    Member m = lzhtools::PackedMember("-lh4-", "m", lzhtools::EncodeLh5Tokens(tokens, lzhtools::Lh4Options()),
                                      expected);
    host::Session s(Lib(), Archive({m}));
    OpenAndList(s);
    host::Extraction x = s.Extract(0);
    EXPECT_EQ(x.resultWord, 0);
    EXPECT_TRUE(x.bytes == expected);
    EXPECT_EQ(x.writeSizes, std::vector<uint32_t>({4096, 4}));
    EXPECT_EQ(x.percents, std::vector<uint32_t>({99, 100}));
}

// A member that claims 0xFFFFFFF0 bytes over a few dozen zero bytes of
// packed data ends, as damaged, where its decoder would consume a bit the
// packed data do not hold: its output is what those bits encode.
struct Overclaim {
    const char* method;
    uint32_t mostBytes;   // the most that 40 zero bytes can encode
};

class OverclaimedSize : public ::testing::TestWithParam<Overclaim> {};

TEST_P(OverclaimedSize, EndsWhereThePackedBitsRunOut)
{
    const Overclaim& c = GetParam();
    Member m = lzhtools::PackedMember(c.method, "m", std::vector<uint8_t>(40, 0), {});
    m.originalSize = 0xFFFFFFF0u;
    host::Session s(Lib(), Archive({m}));
    OpenAndList(s);
    host::Extraction x = s.Extract(0);
    EXPECT_EQ(x.resultWord, 1);
    EXPECT_EQ(x.fault, kFaultPastPackedData);
    EXPECT_LE(x.bytes.size(), c.mostBytes);
    ASSERT_FALSE(x.percents.empty());
    EXPECT_EQ(x.percents.back(), 100u);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, OverclaimedSize,
    ::testing::Values(Overclaim{"-lh5-", 6 * 65536},   // six 52-bit block headers of 65536 codes of no bits
                      Overclaim{"-lh7-", 5 * 65536},   // five of 54 bits (5-bit position counts)
                      Overclaim{"-lzs-", 20 * 2},      // 16-bit matches of 2 bytes
                      Overclaim{"-lz5-", 54},          // a flag byte, then matches of 2 bytes for 3
                      Overclaim{"-lh2-", 320 * 256},   // a code of at least 1 bit, up to 256 bytes
                      Overclaim{"-lh1-", 320 * 60}),
    [](const ::testing::TestParamInfo<Overclaim>& info) { return std::string(info.param.method).substr(1, 3); });

// Members whose last code ends exactly at their last packed bit come out
// whole; without their last packed byte, that code is not written.
struct ExactEnd {
    const char* method;
    std::vector<uint8_t> packed;
    size_t bits;   // what the codes take
    std::string original;
};

std::vector<uint8_t> LzsLiterals(const std::string& text)
{
    lzhtools::BitWriter w;
    for (char c : text) {
        w.Put(1, 1);
        w.Put(static_cast<uint8_t>(c), 8);
    }
    return w.Finish();
}

// Blocks of one code each, every code description a single symbol of no
// bits (52 bits a block).
std::vector<uint8_t> Lh5SingleCodeBlocks(const std::string& text)
{
    lzhtools::BitWriter w;
    for (char c : text) {
        w.Put(1, 16);
        w.Put(0, 5);
        w.Put(0, 5);
        w.Put(0, 9);
        w.Put(static_cast<uint8_t>(c), 9);
        w.Put(0, 4);
        w.Put(0, 4);
    }
    return w.Finish();
}

TEST(Compressed, ALastCodeEndingAtTheLastPackedBitComesOut)
{
    const ExactEnd cases[] = {
        {"-lzs-", LzsLiterals("abcdefgh"), 8 * 9, "abcdefgh"},
        {"-lz5-", {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 9 * 8, "abcdefgh"},
        {"-lh5-", Lh5SingleCodeBlocks("AB"), 2 * 52, "AB"},
    };
    for (const ExactEnd& c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(c.packed.size() * 8, c.bits) << "no padding after the last code";
        std::vector<uint8_t> original(c.original.begin(), c.original.end());
        std::vector<uint8_t> cut(c.packed.begin(), c.packed.end() - 1);
        host::Session s(Lib(), Archive({lzhtools::PackedMember(c.method, "whole", c.packed, original),
                                        lzhtools::PackedMember(c.method, "cut", cut, original)}));
        OpenAndList(s);
        host::Extraction whole = s.Extract(0);
        EXPECT_EQ(whole.resultWord, 0);
        EXPECT_TRUE(whole.bytes == original);
        host::Extraction shorter = s.Extract(1);
        EXPECT_EQ(shorter.resultWord, 1);
        EXPECT_TRUE(shorter.bytes == std::vector<uint8_t>(original.begin(), original.end() - 1));
    }
}

}  // namespace
