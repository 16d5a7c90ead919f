// The section description: the exact sequence of output routine calls,
// each ending with both user words, the same every time.
#include <gtest/gtest.h>

#include "common/loaded_filter.h"
#include "harness/session.h"
#include "lib/archive_writer.h"

namespace {

using testlib::LoadedFilter;

// One routine call as the host should see it. The two user words are not part of it, since
// ExpectSection compares them for every call.
struct Expected {
    uint32_t id;
    std::vector<uint32_t> args;
};

// The whole description in call order: 5 opening calls, 3 for each of the 4 columns and 1 closing
// call, 18 in all. Only the PARAM argument varies, with the word the host put in its open info.
std::vector<Expected> SectionCalls(uint32_t openInfoWord)
{
    std::vector<Expected> calls = {
        {ZE_RTN_SECTION_KIND, {5, 0, 0}},
        {ZE_RTN_SECTION_NAME, {0}},   // pointer: its text is checked separately
        {ZE_RTN_SECTION_PARAM, {openInfoWord}},
        {ZE_RTN_SETTING, {84, 2444240, 0, 0}},
        {ZE_RTN_COLUMNS_BEGIN, {}},
    };
    // In each row the first two values go to the COLUMN call and the last three to COLUMN_FORMAT.
    const std::vector<std::vector<uint32_t>> columns = {
        {25, 0x10113, 0x00000000, 0x04000000, 0x0001000C},
        {10, 0x10114, 0x00000000, 0x10000008, 0x00020001},
        {18, 0x10115, 0x00094688, 0x142B4100, 0x00010001},
        {10, 0x1011F, 0x00090000, 0x00000000, 0x0002000C},
    };
    for (const auto& c : columns) {
        calls.push_back({ZE_RTN_COLUMN, {c[0], c[1], 5}});
        calls.push_back({ZE_RTN_COLUMN_FORMAT, {c[2], c[3], c[4]}});
        calls.push_back({ZE_RTN_SETTING, {79, 2, 0, 0}});
    }
    calls.push_back({ZE_RTN_COLUMNS_END, {}});
    return calls;
}

// Compares everything recorded from index `from` to the end, so it must run before any further
// call is recorded.
void ExpectSection(const host::Recorder& rec, size_t from, uint32_t openInfoWord)
{
    std::vector<Expected> want = SectionCalls(openInfoWord);
    // A wrong count returns here, which keeps the indexing below within rec.calls.
    ASSERT_EQ(rec.calls.size() - from, want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const host::RtnCall& got = rec.calls[from + i];
        SCOPED_TRACE(testing::Message() << "call " << i << " id " << got.id);
        EXPECT_EQ(got.id, want[i].id);
        // The first user word is the low 32 bits of the recorder's address, so `rec` must be the
        // installed object itself and not a copy.
        EXPECT_EQ(got.user1, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&rec)));
        EXPECT_EQ(got.user2, rec.userWord2);
        if (got.id == ZE_RTN_SECTION_NAME)
            EXPECT_EQ(got.text, "Archive Section");
        else
            EXPECT_EQ(got.args, want[i].args);
    }
}

TEST(Section, ExactCallSequenceWithBothUserWordsTwiceInARow)
{
    host::Session s(LoadedFilter(), lzhtools::WriteArchive({{}, {lzhtools::StoredMember("a", {1, 2, 3})}, true}));
    s.recorder.userWord2 = 0x5EC7105E;
    s.recorder.Install(s.filter, s.inst);
    s.openInfo.word1 = 0x13572468;
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);   // describes the section once
    ExpectSection(s.recorder, 0, 0x13572468);

    // The recorder keeps the calls of the first description, so the second is checked from this
    // index on.
    size_t before = s.recorder.calls.size();
    EXPECT_EQ(s.filter.streamSection(nullptr, s.inst), 0);
    ExpectSection(s.recorder, before, 0x13572468);
}

TEST(Section, DoesNotDependOnTheArchive)
{
    host::Session empty(LoadedFilter(), {});
    host::Session full(LoadedFilter(), lzhtools::WriteArchive({{}, {lzhtools::StoredMember("x", {9})}, true}));
    ASSERT_EQ(empty.Open(), ZE_OPEN_OK);
    ASSERT_EQ(full.Open(), ZE_OPEN_OK);
    ASSERT_EQ(empty.recorder.calls.size(), full.recorder.calls.size());
    // User words are left out: the first one differs between the two recorders.
    for (size_t i = 0; i < empty.recorder.calls.size(); ++i)
        EXPECT_EQ(empty.recorder.calls[i].args, full.recorder.calls[i].args) << i;
}

TEST(Section, SilentWithOnlyTheDefaultRoutines)
{
    host::Filter& f = LoadedFilter();
    VwInstance* inst = f.allocProc();
    uint32_t local = 0;
    f.localUp(0, &local, inst);
    host::Recorder rec;
    // Only the row break is installed: the description reaches nobody.
    rec.InstallOne(f, inst, ZE_RTN_BREAK);
    // Returns 0 even though no section routine is installed.
    EXPECT_EQ(f.streamSection(nullptr, inst), 0);
    EXPECT_TRUE(rec.calls.empty());
    f.freeProc(inst);
}

}  // namespace
