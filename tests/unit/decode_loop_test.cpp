// The sliding-window loop: ring size per method, writes of whole windows
// and of the rest, progress per window and 100 at the end, matches over
// the ring's end and before the first byte, and the ways a member ends.
#include <string.h>

#include <gtest/gtest.h>

#include "common/sample_data.h"
#include "decoder_fixture.h"
#include "lib/lh5_encoder.h"
#include "lib/lz77.h"
#include "lib/pack_methods.h"
#include "vu_dov/decoders/lzh_init.h"

namespace {

using lzhtools::LzToken;
using testing_decoder::Decoder;

LzToken Lit(uint8_t b)
{
    return LzToken{0, b, 0};
}

LzToken Match(uint16_t length, uint32_t distance)
{
    return LzToken{length, 0, distance};
}

// Each compressed method decodes with the window its format gives: a
// member one byte longer than the window comes out in a whole window and
// the byte left over.
TEST(DecodeLoop, EachMethodWritesWholeWindowsOfItsFormat)
{
    const struct {
        const char* name;
        uint32_t window;
    } formats[] = {{"-lh1-", 4096},  {"-lh2-", 8192},  {"-lh3-", 8192},   {"-lh4-", 4096},
                   {"-lh5-", 8192},  {"-lh6-", 32768}, {"-lh7-", 65536},  {"-lhx-", 524288},
                   {"-lzs-", 2048},  {"-lz5-", 4096}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const lzhtools::PackMethod* pack = lzhtools::FindPackMethod(f.name);
        ASSERT_NE(pack, nullptr);
        uint16_t index = 0;
        while (index < kMethodCount && strcmp(kMethodNames[index], f.name) != 0)
            ++index;
        ASSERT_LT(index, kMethodCount);
        std::vector<uint8_t> data = sample::Random(f.window + 1, f.window);
        for (size_t i = 0; i < data.size(); i += 3)
            data[i] = 'e';   // some matches
        Decoder d;
        EXPECT_EQ(d.Decode(index, pack->encode(data), static_cast<uint32_t>(data.size())), data);
        EXPECT_EQ(d.output.writeSizes, std::vector<uint32_t>({f.window, 1}));
        EXPECT_EQ(d.inst.member.fault, kFaultNone);
    }
}

TEST(DecodeLoop, SizeZeroDecodesNothingButStartsTheMethod)
{
    Decoder d;
    std::vector<uint8_t> packed = lzhtools::EncodeLh5(sample::Random(50, 1));
    EXPECT_TRUE(d.Decode(kMethodLh5, packed, 0).empty());
    EXPECT_TRUE(d.output.writeSizes.empty());
    EXPECT_EQ(d.percents, std::vector<uint32_t>({100}));
    EXPECT_EQ(d.input.reads, 1) << "the start routine primed the bit reader";
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

struct WindowCase {
    uint16_t method;
    uint32_t size;
    std::vector<uint32_t> writes;
    std::vector<uint32_t> percents;
};

// Printed by its fields: the bytes gtest would print otherwise include the
// padding after `method`.
void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << "method index " << c.method << ", " << c.size << " bytes";
}

class DecodeLoopWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DecodeLoopWindows, WritesWholeWindowsThenTheRest)
{
    const WindowCase& c = GetParam();
    std::vector<uint8_t> data = sample::Random(c.size, c.size);
    for (size_t i = 0; i < data.size(); i += 3)
        data[i] = 'e';   // some matches
    lzhtools::Lh5Options options;
    options.dictBits = MethodWindowBits(c.method, 0);
    Decoder d;
    EXPECT_EQ(d.Decode(c.method, lzhtools::EncodeLh5(data, options), c.size), data);
    EXPECT_EQ(d.output.writeSizes, c.writes);
    EXPECT_EQ(d.percents, c.percents);
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
    EXPECT_EQ(d.inst.member.decodedCount, c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DecodeLoopWindows,
    ::testing::Values(WindowCase{kMethodLh5, 100, {100}, {100}},
                      WindowCase{kMethodLh5, 8192, {8192}, {100, 100}},
                      WindowCase{kMethodLh5, 8193, {8192, 1}, {99, 100}},
                      WindowCase{kMethodLh5, 20000, {8192, 8192, 3616}, {40, 81, 100}},
                      WindowCase{kMethodLh4, 4096, {4096}, {100, 100}},
                      WindowCase{kMethodLh4, 8192, {4096, 4096}, {50, 100, 100}},
                      WindowCase{kMethodLh4, 4097, {4096, 1}, {99, 100}},
                      WindowCase{kMethodLh6, 70000, {32768, 32768, 4464}, {46, 93, 100}},
                      WindowCase{kMethodLh7, 65536, {65536}, {100, 100}},
                      WindowCase{kMethodLh7, 140000, {65536, 65536, 8928}, {46, 93, 100}}));

TEST(DecodeLoop, MatchesCrossTheRingEndAndRepeatWhatTheyWrite)
{
    std::vector<LzToken> tokens;
    for (uint8_t b : sample::Random(8188, 3))
        tokens.push_back(Lit(b));
    tokens.push_back(Match(10, 300));   // writes over the ring's end
    tokens.push_back(Lit('q'));
    tokens.push_back(Match(5, 1));      // d = 0: five more 'q'
    tokens.push_back(Match(256, 8192)); // the whole ring back
    tokens.push_back(Match(20, 7));     // overlapping copy
    std::vector<uint8_t> expected = lzhtools::LzExpand(tokens, 8192);
    ASSERT_EQ(std::vector<uint8_t>(expected.begin() + 8199, expected.begin() + 8204), std::vector<uint8_t>(5, 'q'));
    Decoder d;
    EXPECT_EQ(d.Decode(kMethodLh5, lzhtools::EncodeLh5Tokens(tokens), static_cast<uint32_t>(expected.size())),
              expected);
    EXPECT_EQ(d.output.writeSizes, std::vector<uint32_t>({8192, static_cast<uint32_t>(expected.size() - 8192)}));
}

// A match copied in place reads and writes back a few bytes past its end.
// Matches whose destination, or whose source, ends at or just before the
// ring's end keep within the decoding buffer (the sanitizer build watches
// it) and come out as a byte-at-a-time copy gives them.
TEST(DecodeLoop, MatchesEndingAtTheRingsEndKeepWithinIt)
{
    for (uint32_t gap = 0; gap <= 14; ++gap) {
        for (uint16_t length : {3, 8, 12, 13, 40}) {
            std::vector<LzToken> tokens;
            for (uint8_t b : sample::Random(8192 - gap - length, gap * 64 + length))
                tokens.push_back(Lit(b));
            tokens.push_back(Match(length, 100));   // its bytes end gap bytes before the ring's end
            for (uint32_t i = 0; i < gap + 5; ++i)
                tokens.push_back(Lit(static_cast<uint8_t>('a' + i)));
            // At index 5 of the second lap: the source ends gap bytes
            // before the ring's end.
            tokens.push_back(Match(length, 5 + gap + length));
            std::vector<uint8_t> expected = lzhtools::LzExpand(tokens, 8192);
            Decoder d;
            ASSERT_EQ(d.Decode(kMethodLh5, lzhtools::EncodeLh5Tokens(tokens), static_cast<uint32_t>(expected.size())),
                      expected)
                << "gap " << gap << ", length " << length;
        }
    }
}

TEST(DecodeLoop, MatchesBeforeTheFirstByteReadTheSpaces)
{
    std::vector<LzToken> tokens = {Match(5, 3), Lit('x'), Match(4, 4000)};
    Decoder d;
    EXPECT_EQ(d.Decode(kMethodLh5, lzhtools::EncodeLh5Tokens(tokens), 10),
              std::vector<uint8_t>({' ', ' ', ' ', ' ', ' ', 'x', ' ', ' ', ' ', ' '}));
    // The spaces are laid afresh for every member, over the whole ring.
    d.Decode(kMethodLh5, lzhtools::EncodeLh5(sample::Random(9000, 4)), 9000);
    EXPECT_EQ(d.Decode(kMethodLh4, lzhtools::EncodeLh5Tokens(tokens, lzhtools::Lh4Options()), 10),
              std::vector<uint8_t>({' ', ' ', ' ', ' ', ' ', 'x', ' ', ' ', ' ', ' '}));
}

// -lh4-'s position code names up to 8191 bytes back in its 4096-byte
// ring: such a position wraps round the ring to the byte as many bytes
// back less 4096, in a match copied in place and in one that runs past
// the end of a window (copied byte by byte).
TEST(DecodeLoop, Lh4PositionsBeyondItsRingWrapRoundIt)
{
    for (uint32_t distance : {4097u, 4196u, 6000u, 8192u}) {
        std::vector<LzToken> tokens;
        for (uint8_t b : sample::Random(5000, distance))
            tokens.push_back(Lit(b));
        tokens.push_back(Match(40, distance));         // in place
        for (uint8_t b : sample::Random(8192 - 5040 - 20, distance + 1))
            tokens.push_back(Lit(b));
        tokens.push_back(Match(60, distance));         // past the end of the second window
        tokens.push_back(Lit('z'));
        std::vector<uint8_t> expected = lzhtools::LzExpand(tokens, 4096);
        Decoder d;
        EXPECT_EQ(d.Decode(kMethodLh4, lzhtools::EncodeLh5Tokens(tokens, lzhtools::Lh4Options()),
                           static_cast<uint32_t>(expected.size())),
                  expected)
            << "distance " << distance;
        EXPECT_EQ(d.inst.member.fault, kFaultNone) << "distance " << distance;
    }
}

TEST(DecodeLoop, ALastMatchPastTheSizeIsCutThere)
{
    std::vector<LzToken> tokens;
    for (uint8_t b : sample::Random(8190, 5))
        tokens.push_back(Lit(b));
    tokens.push_back(Match(10, 100));   // would end at 8200
    std::vector<uint8_t> expected = lzhtools::LzExpand(tokens, 8192);
    expected.resize(8193);
    Decoder d;
    EXPECT_EQ(d.Decode(kMethodLh5, lzhtools::EncodeLh5Tokens(tokens), 8193), expected);
    EXPECT_EQ(d.inst.member.decodedCount, 8193u);
    EXPECT_EQ(d.output.writeSizes, std::vector<uint32_t>({8192, 1}));
    EXPECT_EQ(d.percents, std::vector<uint32_t>({99, 100}));
    EXPECT_EQ(d.inst.member.fault, kFaultNone);
}

TEST(DecodeLoop, AStopAtAWindowEndsTheMemberThere)
{
    std::vector<uint8_t> data = sample::Random(20000, 6);
    std::vector<uint8_t> packed = lzhtools::EncodeLh5(data);
    {
        Decoder d;
        d.stopAtCall = 0;
        EXPECT_EQ(d.Decode(kMethodLh5, packed, 20000), std::vector<uint8_t>(data.begin(), data.begin() + 8192));
        EXPECT_EQ(d.percents, std::vector<uint32_t>({40})) << "no final 100";
        EXPECT_NE(d.inst.member.fault, kFaultNone);
    }
    {
        // Stopped at the last full window of an exact multiple: every byte
        // is out, and the member still failed.
        std::vector<uint8_t> exact(data.begin(), data.begin() + 16384);
        Decoder d;
        d.stopAtCall = 1;
        EXPECT_EQ(d.Decode(kMethodLh5, lzhtools::EncodeLh5(exact), 16384), exact);
        EXPECT_EQ(d.percents, std::vector<uint32_t>({50, 100}));
        EXPECT_NE(d.inst.member.fault, kFaultNone);
    }
}

TEST(DecodeLoop, AShortWriteEndsTheMemberAtOnce)
{
    std::vector<uint8_t> data = sample::Random(20000, 7);
    std::vector<uint8_t> packed = lzhtools::EncodeLh5(data);
    for (int failing : {0, 1, 2}) {
        Decoder d;
        d.output.faults.shortWriteAtCall = failing;
        d.output.faults.writeAccepts = 100;
        d.Decode(kMethodLh5, packed, 20000);
        EXPECT_EQ(d.output.writes, failing + 1) << "write " << failing;
        EXPECT_EQ(d.percents.size(), static_cast<size_t>(failing)) << "no progress after it, not even 100";
        EXPECT_NE(d.inst.member.fault, kFaultNone);
    }
}

// A packed byte that does not come ends the packed data there: the member
// stops right before the first code that needs it, with the bytes so far.
// A packed size that claims bytes after the last code, which do not come,
// changes nothing.
TEST(DecodeLoop, APackedByteThatDoesNotComeEndsThePackedData)
{
    std::vector<uint8_t> data = sample::Random(3000, 8);
    std::vector<uint8_t> packed = lzhtools::EncodeLh5(data);
    const int late = static_cast<int>(packed.size()) - 40;   // among the codes, past the header
    for (bool failedRead : {true, false}) {
        Decoder d;
        d.Member(kMethodLh5, packed, 3000);
        d.input.faults.maxDelivered = 1;   // one byte per read: the read of byte `late` fails
        if (failedRead)
            d.input.faults.failReadAtCall = late;
        else
            d.input.faults.endAt = static_cast<uint32_t>(late);   // the archive ends early
        DecodeMember(&d.inst);
        const std::vector<uint8_t>& out = d.output.written;
        EXPECT_GT(out.size(), 2000u);
        EXPECT_LT(out.size(), 3000u);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
        EXPECT_EQ(d.inst.member.fault, failedRead ? kFaultReadFault : kFaultCut);
        EXPECT_NE(d.inst.bits.readFault, 0);
        EXPECT_NE(d.inst.member.fault, kFaultNone);
        EXPECT_EQ(d.percents, std::vector<uint32_t>({100}));
    }
    for (bool failedRead : {true, false}) {
        Decoder d;
        std::vector<uint8_t> claimed = packed;
        claimed.resize(packed.size() + 100, 0xA5);
        d.Member(kMethodLh5, claimed, 3000);
        d.input.faults.maxDelivered = 1;
        if (failedRead)
            d.input.faults.failReadAtCall = static_cast<int>(packed.size());
        else
            d.input.faults.endAt = static_cast<uint32_t>(packed.size());
        DecodeMember(&d.inst);
        EXPECT_TRUE(d.output.written == data);
        EXPECT_NE(d.inst.bits.readFault, 0);
        EXPECT_EQ(d.inst.member.fault, kFaultNone);
    }
}

TEST(DecodeLoop, PercentsComeFromAWideProduct)
{
    Decoder d;
    d.inst.hdr.originalSize = 0xFFFFFFFFu;
    EXPECT_FALSE(ReportMemberProgress(&d.inst, 0xFFFFFFFFu));
    EXPECT_FALSE(ReportMemberProgress(&d.inst, 4000000000u));
    EXPECT_FALSE(ReportMemberProgress(&d.inst, 0x80000000u));
    d.inst.hdr.originalSize = 50000000;
    EXPECT_FALSE(ReportMemberProgress(&d.inst, 42958848));   // 100 times this passes 2^32
    EXPECT_EQ(d.percents, std::vector<uint32_t>({100, 93, 50, 85}));
}

}  // namespace
