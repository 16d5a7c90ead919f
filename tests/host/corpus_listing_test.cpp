// Every archive of the corpus lists exactly as its manifest says: rows,
// names as bytes, sizes, date-times and systems; an ABORT line means the
// listing stops with result 1 (and RtnAbort) after the rows before it; a
// NOSFX line means opening as self-extracting fails with -2.
#include <gtest/gtest.h>

#include "common/corpus.h"
#include "common/loaded_filter.h"
#include "harness/session.h"

namespace {

using testlib::LoadedFilter;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

void CheckArchive(const std::string& archive, const std::vector<corpus::Line>& lines)
{
    SCOPED_TRACE(archive);
    std::vector<corpus::Line> rows;
    bool aborts = false, noSfx = false;
    for (const corpus::Line& l : lines) {
        if (l.IsRow())
            rows.push_back(l);
        aborts |= l.row == "ABORT";
        noSfx |= l.row == "NOSFX";
    }

    if (noSfx) {
        host::Session s(LoadedFilter(), corpus::Archive(archive));
        EXPECT_EQ(s.Open(ZE_FILTER_SFX), ZE_OPEN_NO_ARCHIVE);
        if (rows.empty() && !aborts)
            return;
    }

    host::Session s(LoadedFilter(), corpus::Archive(archive));
    ASSERT_EQ(s.Open(lines.front().IsSfx() ? ZE_FILTER_SFX : ZE_FILTER_PLAIN), ZE_OPEN_OK);
    int32_t result = s.ListAll();
    EXPECT_EQ(result, aborts ? ZE_READ_FAILED : ZE_READ_OK);
    EXPECT_EQ(s.recorder.CallsOf(ZE_RTN_ABORT).size(), aborts ? 1u : 0u);
    if (!aborts) {
        ASSERT_FALSE(s.recorder.calls.empty());
        EXPECT_EQ(s.recorder.calls.back().id, static_cast<uint32_t>(ZE_RTN_BREAK));
        EXPECT_EQ(s.recorder.calls.back().args[0], static_cast<uint32_t>(ZE_BREAK_END_OF_SECTION));
    }

    std::vector<host::Row> got = s.Rows();
    ASSERT_EQ(got.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + rows[i].row);
        ASSERT_EQ(rows[i].RowNumber(), static_cast<int>(i));
        EXPECT_TRUE(got[i].nameEmitted);
        EXPECT_EQ(Hex(got[i].NameBytes()), rows[i].nameHex);
        EXPECT_EQ(got[i].size, rows[i].size);
        EXPECT_EQ(got[i].dateTime, rows[i].dateTime) << std::hex << got[i].dateTime;
        EXPECT_EQ(got[i].SystemText(), rows[i].system);
    }
}

TEST(CorpusListing, EveryArchiveListsAsItsManifestSays)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    auto byArchive = corpus::ByArchive();
    ASSERT_FALSE(byArchive.empty());
    for (const auto& [archive, lines] : byArchive)
        CheckArchive(archive, lines);
}

// A self-extracting file opened as a plain archive does not start with a
// header: its listing fails at once.
TEST(CorpusListing, SelfExtractingFileOpenedAsPlainFailsAtOnce)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    for (const auto& [archive, lines] : corpus::ByArchive()) {
        if (!lines.front().IsSfx())
            continue;
        SCOPED_TRACE(archive);
        host::Session s(LoadedFilter(), corpus::Archive(archive));
        ASSERT_EQ(s.Open(ZE_FILTER_PLAIN), ZE_OPEN_OK);
        EXPECT_EQ(s.ListAll(), ZE_READ_FAILED);
        EXPECT_TRUE(s.Rows().empty());
    }
}

}  // namespace
