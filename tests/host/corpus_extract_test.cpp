// Every member of every corpus archive, opened with the manifest's filter
// id, listed and extracted: the bytes match the CRC-16 of the manifest,
// and the members of the generated archives equal their input files.
// One test per method, so each decoder's members pass or fail together;
// methods outside the method table extract with result word 1.
#include <algorithm>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "harness/session.h"
#include "lib/crc16.h"

namespace {

host::Filter& Lib()
{
    static host::Filter filter;
    static bool loaded = filter.Load(host::DefaultFilterPath());
    EXPECT_TRUE(loaded) << filter.error;
    return filter;
}

// The methods of the filter's method table; any other method groups
// under kOutside.
const std::vector<std::string> kTableMethods = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-",
                                                "-lh5-", "-lzs-", "-lz5-", "-lz4-"};
const std::string kOutside = "outside";

// The archive whose member the stream cuts short.
const std::string kTruncated = "real/truncated.lzh";

std::string GroupOf(const std::string& method)
{
    return std::find(kTableMethods.begin(), kTableMethods.end(), method) != kTableMethods.end() ? method : kOutside;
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
        host::Session s(Lib(), corpus::Archive(archive));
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
            EXPECT_EQ(x.bytes.size(), l.size);
            if (archive == kTruncated) {
                EXPECT_EQ(x.resultWord, 1);
                continue;
            }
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
                         ::testing::Values("-lh0-", "-lz4-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lzs-",
                                           "-lz5-", kOutside),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
