// -lh1-, -lh2-, -lh3-, -lzs- and -lz5- members packed by the project's own
// encoders come back byte for byte through the host interface: text,
// binary, random and run-heavy data of sizes around the window sizes, one
// archive per method and kind so that one instance decodes member after
// member; long members that pass the rebuilds of both adaptive trees; and
// two instances decoding -lh3- and -lh2- on two threads at once.
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "extract_support.h"
#include "lib/adaptive_encoder.h"
#include "lib/lh3_encoder.h"
#include "lib/pack_methods.h"

namespace {

using Bytes = std::vector<uint8_t>;
using extract_support::Lib;

struct Method {
    const char* name;
    std::function<Bytes(const Bytes&)> encode;
};

// The compressed methods outside the block family, each with its encoder.
const std::vector<Method> kMethods = [] {
    std::vector<Method> list;
    for (const lzhtools::PackMethod& m : lzhtools::PackMethods())
        if (!m.stored && m.blockOptions == nullptr)
            list.push_back({m.name, m.encode});
    return list;
}();

struct Kind {
    const char* name;
    Bytes (*make)(size_t n, uint32_t seed);
};

const Kind kKinds[] = {
    {"text", extract_support::Text},
    {"binary", extract_support::Binary},
    {"random", extract_support::Random},
    {"runs", extract_support::Runs},
};

// Sizes around every window size (2048, 4096, 8192) and a few blocks.
const size_t kSizes[] = {0, 1, 2, 2047, 2048, 2049, 4095, 4096, 4097, 8191, 8192, 8193, 24577, 70000};

// Every member of the archive extracted in order by one instance.
std::vector<host::Extraction> ExtractAll(const Bytes& archive, size_t members)
{
    host::Session s(Lib(), archive);
    extract_support::OpenAndList(s);
    std::vector<host::Extraction> out;
    for (size_t row = 0; row < members; ++row)
        out.push_back(s.Extract(static_cast<uint32_t>(row)));
    return out;
}

lzhtools::Member Packed(const Method& m, const Bytes& data, size_t index)
{
    return lzhtools::PackedMember(m.name, "m" + std::to_string(index), m.encode(data), data);
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(RoundTrip, EverySizeComesBackExactly)
{
    const Method& method = kMethods[std::get<0>(GetParam())];
    const Kind& kind = kKinds[std::get<1>(GetParam())];
    std::vector<Bytes> inputs;
    std::vector<lzhtools::Member> members;
    for (size_t size : kSizes) {
        inputs.push_back(kind.make(size, static_cast<uint32_t>(size)));
        members.push_back(Packed(method, inputs.back(), members.size()));
    }
    std::vector<host::Extraction> got = ExtractAll(extract_support::Archive(members), members.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(std::string(method.name) + " " + kind.name + " of " + std::to_string(inputs[i].size()));
        EXPECT_EQ(got[i].resultWord, 0);
        EXPECT_TRUE(got[i].bytes == inputs[i]) << "got " << got[i].bytes.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(MethodsAndKinds, RoundTrip, ::testing::Combine(::testing::Range(0, 5), ::testing::Range(0, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             std::string method = kMethods[std::get<0>(info.param)].name;
                             return method.substr(1, 3) + "_" + kKinds[std::get<1>(info.param)].name;
                         });

// The encoders parse their input a piece of 1 MiB at a time, each with the
// window before it; a member longer than a piece, whose matches reach back
// across the piece's start, comes back exactly from every method.
TEST(RoundTripPieces, MembersLongerThanTheEncodersPiece)
{
    const Bytes text = extract_support::Text((1u << 20) + 70000, 7);
    std::vector<Method> methods(std::begin(kMethods), std::end(kMethods));
    methods.push_back({"-lh4-", lzhtools::FindPackMethod("-lh4-")->encode});
    methods.push_back({"-lh5-", lzhtools::FindPackMethod("-lh5-")->encode});
    std::vector<lzhtools::Member> members;
    for (const Method& m : methods)
        members.push_back(Packed(m, text, members.size()));
    std::vector<host::Extraction> got = ExtractAll(extract_support::Archive(members), members.size());
    for (size_t i = 0; i < methods.size(); ++i) {
        EXPECT_EQ(got[i].resultWord, 0) << methods[i].name;
        EXPECT_TRUE(got[i].bytes == text) << methods[i].name << ": got " << got[i].bytes.size() << " bytes";
        EXPECT_LT(members[i].packed.size(), text.size() / 2) << methods[i].name;
    }
}

// The corpus inputs, packed here, come back exactly and take no more than
// 5% over what the archiver that made the corpus packed them into.
TEST(RoundTripCorpusInputs, PackAboutAsWellAsTheCorpusArchiver)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus";
    int compared = 0;
    for (const corpus::Line& line : corpus::Manifest()) {
        const Method* method = nullptr;
        for (const Method& m : kMethods)
            if (line.method == m.name && line.archive.rfind("archives/", 0) == 0)
                method = &m;
        if (method == nullptr)
            continue;
        SCOPED_TRACE(line.archive + " " + line.NameBytes());
        Bytes input = corpus::ReadFile(corpus::Dir() + "/inputs/" + line.NameBytes());
        ASSERT_EQ(input.size(), line.size);
        lzhtools::Member member = Packed(*method, input, 0);
        EXPECT_LE(member.packed.size(), line.packedSize + line.packedSize / 20);
        std::vector<host::Extraction> got = ExtractAll(extract_support::Archive({member}), 1);
        EXPECT_EQ(got[0].resultWord, 0);
        EXPECT_TRUE(got[0].bytes == input);
        ++compared;
    }
    EXPECT_GE(compared, 8) << "two inputs for each of -lh1-, -lh3-, -lzs- and -lz5-";
}

// Long enough that the character tree is rebuilt (its total reaches
// 0x8000) and, for -lh2-, the position tree too (32768 position updates),
// each more than once.
TEST(RoundTripAdaptive, MembersPastBothRebuildTriggers)
{
    struct Case {
        const char* method;
        Bytes (*encode)(const uint8_t*, size_t, lzhtools::AdaptiveStats*);
        int posRebuilds;  // at least
    };
    const Bytes data = extract_support::Binary(900000, 9);
    for (Case c : {Case{"-lh2-", lzhtools::EncodeLh2, 2}, Case{"-lh1-", lzhtools::EncodeLh1, 0}}) {
        SCOPED_TRACE(c.method);
        lzhtools::AdaptiveStats stats;
        Bytes packed = c.encode(data.data(), data.size(), &stats);
        EXPECT_GE(stats.charRebuilds, 2);
        EXPECT_GE(stats.posRebuilds, c.posRebuilds);
        std::vector<host::Extraction> got =
            ExtractAll(extract_support::Archive({lzhtools::PackedMember(c.method, "long", packed, data)}), 1);
        EXPECT_EQ(got[0].resultWord, 0);
        EXPECT_TRUE(got[0].bytes == data) << "got " << got[0].bytes.size() << " bytes";
    }
}

// Blocks of 65,536 codes (written as size 0) and blocks whose positions
// use the fixed lengths or their own.
TEST(RoundTripLh3, BlockSizesAndPositionCodes)
{
    const Bytes data = extract_support::Text(400000, 5);
    struct Case {
        const char* what;
        lzhtools::Lh3Options options;
    };
    const Case cases[] = {
        {"65536 codes a block", {65536, lzhtools::Lh3Positions::Smallest}},
        {"fixed positions", {4000, lzhtools::Lh3Positions::Fixed}},
        {"own positions", {4000, lzhtools::Lh3Positions::Own}},
        {"one code a block", {1, lzhtools::Lh3Positions::Smallest}},
    };
    std::vector<lzhtools::Member> members;
    for (const Case& c : cases) {
        const Bytes& input = c.options.codesPerBlock == 1 ? extract_support::Text(3000, 6) : data;
        members.push_back(lzhtools::PackedMember("-lh3-", c.what, lzhtools::EncodeLh3(input, c.options), input));
    }
    std::vector<host::Extraction> got = ExtractAll(extract_support::Archive(members), members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(got[i].resultWord, 0);
        EXPECT_TRUE(got[i].bytes == members[i].original) << "got " << got[i].bytes.size() << " bytes";
    }
}

// Two instances decoding -lh3- and -lh2- members at the same time give
// the bytes that one after the other gives.
TEST(RoundTripThreads, Lh3AndLh2AtTheSameTime)
{
    const Bytes text = extract_support::Text(300000, 21);
    const Bytes binary = extract_support::Binary(300000, 22);
    const Bytes lh3 =
        extract_support::Archive({lzhtools::PackedMember("-lh3-", "t", lzhtools::EncodeLh3(text), text),
                                  lzhtools::PackedMember("-lh3-", "b", lzhtools::EncodeLh3(binary), binary)});
    const Bytes lh2 =
        extract_support::Archive({lzhtools::PackedMember("-lh2-", "b", lzhtools::EncodeLh2(binary), binary),
                                  lzhtools::PackedMember("-lh2-", "t", lzhtools::EncodeLh2(text), text)});
    auto run = [](const Bytes& archive, std::vector<host::Extraction>* out) { *out = ExtractAll(archive, 2); };

    std::vector<host::Extraction> lh3Alone, lh2Alone;
    run(lh3, &lh3Alone);
    run(lh2, &lh2Alone);
    ASSERT_TRUE(lh3Alone[0].bytes == text && lh3Alone[1].bytes == binary);
    ASSERT_TRUE(lh2Alone[0].bytes == binary && lh2Alone[1].bytes == text);

    for (int round = 0; round < 4; ++round) {
        std::vector<host::Extraction> lh3Together, lh2Together;
        std::thread a(run, std::cref(lh3), &lh3Together);
        std::thread b(run, std::cref(lh2), &lh2Together);
        a.join();
        b.join();
        for (int m = 0; m < 2; ++m) {
            EXPECT_TRUE(lh3Together[m].bytes == lh3Alone[m].bytes) << "round " << round << ", -lh3- member " << m;
            EXPECT_TRUE(lh2Together[m].bytes == lh2Alone[m].bytes) << "round " << round << ", -lh2- member " << m;
            EXPECT_EQ(lh3Together[m].resultWord, 0);
            EXPECT_EQ(lh2Together[m].resultWord, 0);
        }
    }
}

}  // namespace
