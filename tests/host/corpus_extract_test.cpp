// Every member of every corpus archive, opened with the manifest's filter
// id, listed and extracted: the bytes match the CRC-16 of the manifest,
// and the members of the generated archives equal their input files.
// One test per method, so each decoder's members pass or fail together;
// methods outside the method table extract with result word 1.
#include <algorithm>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "common/loaded_filter.h"
#include "harness/session.h"
#include "lib/archive_writer.h"
#include "lib/crc16.h"
#include "lib/lh5_encoder.h"
#include "lib/pack_methods.h"

namespace {

const std::string kOutside = "outside";

// The archive whose member the stream cuts short.
const std::string kTruncated = "real/truncated.lzh";

// The method itself when it is one of the methods the filter extracts
// (each has an encoder among the tools'); any other method groups under
// kOutside.
std::string GroupOf(const std::string& method)
{
    return lzhtools::FindPackMethod(method) != nullptr ? method : kOutside;
}

class CorpusExtract : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusExtract, EveryMemberOfTheMethodComesOutExactly)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    const std::string group = GetParam();
    int members = 0;
    for (const auto& [archive, lines] : corpus::ByArchive()) {
        std::vector<corpus::Line> rows;
        for (const corpus::Line& l : lines)
            if (l.IsRow())
                rows.push_back(l);
        bool any = std::any_of(rows.begin(), rows.end(), [&](const corpus::Line& l) { return GroupOf(l.method) == group; });
        if (!any)
            continue;
        SCOPED_TRACE(archive);
        host::Session s(testlib::LoadedFilter(), corpus::Archive(archive));
        ASSERT_EQ(s.Open(rows.front().IsSfx() ? ZE_FILTER_SFX : ZE_FILTER_PLAIN), ZE_OPEN_OK);
        s.ListAll();
        ASSERT_GE(s.Rows().size(), rows.size());
        for (const corpus::Line& l : rows) {
            if (GroupOf(l.method) != group)
                continue;
            SCOPED_TRACE("row " + l.row + " " + l.method);
            ++members;
            host::Extraction x = s.Extract(static_cast<uint32_t>(l.RowNumber()));
            if (group == kOutside) {
                EXPECT_EQ(x.resultWord, 1);
                EXPECT_TRUE(x.bytes.empty());
                continue;
            }
            if (archive == kTruncated) {
                // Decoding stops where the packed bytes that are there run
                // out: the bytes are those of the same member whose packed
                // size (bytes 7-10 of its header, the archive's first)
                // claims just what the archive holds.
                std::vector<uint8_t> claimsWhatIsThere = corpus::Archive(archive);
                const uint32_t there = static_cast<uint32_t>(claimsWhatIsThere.size()) - l.dataOffset;
                for (int i = 0; i < 4; ++i)
                    claimsWhatIsThere[7 + i] = static_cast<uint8_t>(there >> (8 * i));
                lzhtools::FixLevel01Checksum(claimsWhatIsThere.data());
                host::Session cut(testlib::LoadedFilter(), claimsWhatIsThere);
                ASSERT_EQ(cut.Open(ZE_FILTER_PLAIN), ZE_OPEN_OK);
                cut.ListAll();
                host::Extraction reference = cut.Extract(0);
                EXPECT_EQ(x.resultWord, 1);
                EXPECT_EQ(reference.resultWord, 1);
                EXPECT_LT(x.bytes.size(), l.size);
                EXPECT_GT(x.bytes.size(), 0u);
                EXPECT_TRUE(x.bytes == reference.bytes) << x.bytes.size() << " against " << reference.bytes.size();
                EXPECT_EQ(x.percents, reference.percents);
                continue;
            }
            EXPECT_EQ(x.bytes.size(), l.size);
            EXPECT_EQ(x.resultWord, 0);
            if (l.HasCrc())
                EXPECT_EQ(lzhtools::Crc16(x.bytes.data(), x.bytes.size()), l.Crc());
            if (archive.rfind("archives/", 0) == 0)
                EXPECT_TRUE(x.bytes == corpus::ReadFile(corpus::Dir() + "/inputs/" + l.NameBytes()))
                    << "differs from inputs/" << l.NameBytes();
        }
    }
    if (members == 0)
        GTEST_SKIP() << "the corpus has no member of " << group;
}

INSTANTIATE_TEST_SUITE_P(Methods, CorpusExtract,
                         ::testing::Values("-lh0-", "-lz4-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lh6-",
                                           "-lh7-", "-lzs-", "-lz5-", kOutside),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// The project's -lh4- to -lh7- encoder packs the inputs of the generated
// archives about as small as the archiver that made them (within 2%), and
// what it packs extracts exactly.
TEST(CorpusExtract, OwnEncoderPacksAboutAsWellAsTheCorpus)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    int compared = 0;
    for (const corpus::Line& l : corpus::Manifest()) {
        if (l.archive.rfind("archives/", 0) != 0 ||
            (l.method != "-lh4-" && l.method != "-lh5-" && l.method != "-lh6-" && l.method != "-lh7-"))
            continue;
        SCOPED_TRACE(l.archive + " " + l.NameBytes());
        std::vector<uint8_t> input = corpus::ReadFile(corpus::Dir() + "/inputs/" + l.NameBytes());
        lzhtools::Lh5Options options;
        options.dictBits = lzhtools::FindPackMethod(l.method)->blockOptions().dictBits;
        std::vector<uint8_t> packed = lzhtools::EncodeLh5(input, options);
        EXPECT_LE(packed.size() * 100, static_cast<size_t>(l.packedSize) * 102)
            << packed.size() << " bytes against " << l.packedSize;
        lzhtools::Archive a;
        a.members.push_back(lzhtools::PackedMember(l.method, "m", packed, input));
        host::Session s(testlib::LoadedFilter(), lzhtools::WriteArchive(a));
        ASSERT_EQ(s.Open(), ZE_OPEN_OK);
        s.ListAll();
        host::Extraction x = s.Extract(0);
        EXPECT_EQ(x.resultWord, 0);
        EXPECT_TRUE(x.bytes == input);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
