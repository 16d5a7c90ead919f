// The member listing as a host sees it: the calls of every row, text
// fields split into characters, directory entries dropped, pauses at row
// breaks, save records restored (also in a later open) and replayed, the
// 32,768-row limit and malformed headers.  Extractions of the listed rows
// show that the location table points at the right members.
#include <gtest/gtest.h>

#include "common/loaded_filter.h"
#include "harness/session.h"
#include "common/sample_data.h"
#include "lib/archive_writer.h"
#include "lib/lh5_encoder.h"

namespace {

using lzhtools::Bytes;
using lzhtools::Member;
using lzhtools::StoredMember;

using testlib::LoadedFilter;

Bytes ArchiveOf(const std::vector<Member>& members, bool endMarker = true)
{
    return lzhtools::WriteArchive({{}, members, endMarker});
}

// Member i of a numbered archive: name "m<i>.txt", content "content of <i>".
Member Numbered(int i, uint8_t level = 1)
{
    std::string text = "content of " + std::to_string(i);
    return StoredMember("m" + std::to_string(i) + ".txt", Bytes(text.begin(), text.end()), level);
}

// Header levels cycle through 0, 1 and 2, so member 5 has level 2. A test that rebuilds a member
// with Numbered to compare it has to pass the same i % 3.
std::vector<Member> NumberedMembers(int count)
{
    std::vector<Member> members;
    for (int i = 0; i < count; ++i)
        members.push_back(Numbered(i, static_cast<uint8_t>(i % 3)));
    return members;
}

// Character values as the listing emits them: a two-byte character is one value with its first
// byte on top, so the bytes 0x82 0xA0 are written 0x82A0.
std::vector<uint16_t> Chars(std::initializer_list<uint16_t> c)
{
    return std::vector<uint16_t>(c);
}

// Meant for ASCII alone: where char is signed, a byte such as 0xE9 would widen to 0xFFE9.
// Expectations with high bytes are therefore written with Chars.
std::vector<uint16_t> CharsOf(const std::string& ascii)
{
    return std::vector<uint16_t>(ascii.begin(), ascii.end());
}

// Takes the listing position out of the filter. The tests read bytes 4 and 5 of the record as the
// number of rows listed so far, low byte first, and hand the record back through setData to resume
// there.
std::array<uint8_t, ZE_SAVE_RECORD_SIZE> Save(host::Session& s)
{
    std::array<uint8_t, ZE_SAVE_RECORD_SIZE> save{};
    s.filter.getData(save.data(), s.inst);
    return save;
}

// Compares with the member's unpacked bytes, so it serves stored and compressed members alike. The
// row must have been listed in this session, since extraction finds a member through the table
// that listing fills.
void ExpectExtracts(host::Session& s, uint32_t row, const Member& m)
{
    host::Extraction x = s.Extract(row);
    EXPECT_EQ(x.resultWord, ZE_EXTRACT_OK) << "row " << row;
    EXPECT_EQ(x.bytes, m.original) << "row " << row;
}

TEST(Listing, ZeroMembersEndTheSectionAtOnce)
{
    host::Session s(LoadedFilter(), ArchiveOf({}));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    // Opening may record calls of its own; clearing them makes the counts below those of the
    // listing alone.
    s.recorder.Clear();
    EXPECT_EQ(s.filter.streamRead(s.archive.stream(), s.inst), ZE_READ_OK);
    ASSERT_EQ(s.recorder.calls.size(), 1u);
    EXPECT_EQ(s.recorder.calls[0].id, static_cast<uint32_t>(ZE_RTN_BREAK));
    EXPECT_EQ(s.recorder.calls[0].args, (std::vector<uint32_t>{ZE_BREAK_END_OF_SECTION, 0}));
}

TEST(Listing, ExactCallsOfOneRow)
{
    // The name is given with '/' and expected with '\\', so this row also checks that the
    // separator is converted.
    Member m = StoredMember("a/b", Bytes(1234, 7), 1);
    m.system = 'U';
    m.dosDateTime = lzhtools::DosDateTime(2020, 5, 17, 13, 45, 30);
    host::Session s(LoadedFilter(), ArchiveOf({m}));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    s.recorder.Clear();
    ASSERT_EQ(s.filter.streamRead(s.archive.stream(), s.inst), ZE_READ_OK);

    struct Call {
        uint32_t id;
        std::vector<uint32_t> args;
        uint32_t value;
    };
    // A row is a text field for the name, two values (size, then date-time), a text field for the
    // system and a row break. Code 13 closes each text field. As the recorder does not ask for a
    // pause, the end of the section follows in the same call.
    const Call want[] = {
        {ZE_RTN_TEXT_BEGIN, {}, 0},  {ZE_RTN_CHAR, {'a'}, 0},     {ZE_RTN_CHAR, {'\\'}, 0},
        {ZE_RTN_CHAR, {'b'}, 0},     {ZE_RTN_CODE, {13}, 0},      {ZE_RTN_VALUE, {}, 1234},
        {ZE_RTN_VALUE, {}, m.dosDateTime},
        {ZE_RTN_TEXT_BEGIN, {}, 0},  {ZE_RTN_CHAR, {'U'}, 0},     {ZE_RTN_CHAR, {'N'}, 0},
        {ZE_RTN_CHAR, {'I'}, 0},     {ZE_RTN_CHAR, {'X'}, 0},     {ZE_RTN_CODE, {13}, 0},
        {ZE_RTN_BREAK, {ZE_BREAK_ROW, 0}, 0},
        {ZE_RTN_BREAK, {ZE_BREAK_END_OF_SECTION, 0}, 0},
    };
    ASSERT_EQ(s.recorder.calls.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const host::RtnCall& got = s.recorder.calls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.id, want[i].id);
        // The first user word carries the recorder's address cut to 32 bits, so the expected value
        // is narrowed in the same way.
        EXPECT_EQ(got.user1, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&s.recorder)));
        EXPECT_EQ(got.user2, s.recorder.userWord2);
        // A value call is checked by its value and the others by their arguments; the table leaves
        // the unused one of the two at its default.
        if (got.id == ZE_RTN_VALUE)
            EXPECT_EQ(got.value, want[i].value);
        else
            EXPECT_EQ(got.args, want[i].args);
    }
}

TEST(Listing, RowFieldsOfEveryLevel)
{
    // Level 0 without a tail ends its header at the name, so there is no system byte to read and
    // the row has to show "Unknown".
    Member zeroDate = StoredMember("zero", Bytes(3, 1), 0);
    zeroDate.tail = lzhtools::kTailNone;
    Member level2 = StoredMember("two", Bytes(70000, 2), 2);
    level2.unixTime = 951914096;
    level2.system = 'U';
    Member msdos = StoredMember("one", Bytes(), 1);
    msdos.dosDateTime = lzhtools::DosDateTime(1999, 12, 31, 23, 59, 58);
    Member other = StoredMember("other", Bytes(1, 0), 1);
    other.system = 'm';
    Member long256 = StoredMember("", Bytes(2, 2), 2);
    long256.ext = {lzhtools::FileNameExt(std::string(97, 'a')), lzhtools::FileNameExt(std::string(97, 'b')),
                   lzhtools::FileNameExt(std::string(97, 'c'))};
    host::Session s(LoadedFilter(), ArchiveOf({zeroDate, level2, msdos, other, StoredMember("", Bytes(4, 4), 1), long256}));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    ASSERT_EQ(s.ListAll(), ZE_READ_OK);
    std::vector<host::Row> rows = s.Rows();
    ASSERT_EQ(rows.size(), 6u);

    EXPECT_EQ(rows[0].name, CharsOf("zero"));
    EXPECT_EQ(rows[0].size, 3u);
    // The upper half 0x2122 is the date: year 16 after 1980, month 9, day 2. The lower half 0x3801
    // is the time: hour 7, minute 0, and 1 for the seconds, which are counted in twos.
    EXPECT_EQ(rows[0].dateTime, 0x21223801u) << "a zero date-time is shown as 1996-09-02 07:00:02";
    EXPECT_EQ(rows[0].SystemText(), "Unknown");

    EXPECT_EQ(rows[1].size, 70000u);
    // 951914096 is 2000-03-01 12:34:56 UTC. The date half 0x2861 holds 20, 3 and 1; the time half
    // 0x645C holds 12, 34 and 28, the last being 56 seconds halved.
    EXPECT_EQ(rows[1].dateTime, 0x2861645Cu);
    EXPECT_EQ(rows[1].SystemText(), "UNIX");

    EXPECT_EQ(rows[2].dateTime, lzhtools::DosDateTime(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(rows[2].SystemText(), "MSDOS");
    EXPECT_EQ(rows[3].SystemText(), "Unknown");

    EXPECT_TRUE(rows[4].nameEmitted) << "an empty name is a row with an empty text field";
    EXPECT_TRUE(rows[4].name.empty());
    EXPECT_EQ(rows[4].size, 4u);

    // Three name headers of 97 characters join to 291, of which the row keeps the first 256: 97 +
    // 97 + 62.
    EXPECT_EQ(rows[5].name, CharsOf(std::string(97, 'a') + std::string(97, 'b') + std::string(62, 'c')))
        << "256 characters are emitted in full";
}

TEST(Listing, TextFieldsSplitIntoOneAndTwoByteCharacters)
{
    struct TextCase {
        std::string name;
        std::vector<uint16_t> chars;
    };
    const TextCase cases[] = {
        {"\x82\xA0", Chars({0x82A0})},
        {"caf\xE9", Chars({'c', 'a', 'f', 0x00E9})},
        {"\x01" "A", Chars({0x0141})},
        {"\x7F\x20", Chars({0x7F, 0x20})},
        {"\x1F", Chars({0x1F})},
        {"a\x83\x5C" "b", Chars({'a', 0x835C, 'b'})},
        // Shift_JIS lead bytes are 0x81-0x9F and 0xE0-0xFC; every other
        // byte from 0x80 on is a character of its own: the half-width
        // katakana 0xA1-0xDF (a separator after one stays one), 0x80, 0xA0
        // and 0xFD-0xFF.
        {"\xB1", Chars({0x00B1})},
        {"\xB1\\b", Chars({0x00B1, '\\', 'b'})},
        {"\xB1\xB2\xB3\x83\x5C", Chars({0x00B1, 0x00B2, 0x00B3, 0x835C})},
        {"\xA1\xDF\x80\xA0\xFD\xFE\xFF", Chars({0x00A1, 0x00DF, 0x0080, 0x00A0, 0x00FD, 0x00FE, 0x00FF})},
        {"\x81\x40\x9F\xFC\xE0\x5C\xFC\xB1", Chars({0x8140, 0x9FFC, 0xE05C, 0xFCB1})},
    };
    std::vector<Member> members;
    for (const TextCase& c : cases)
        members.push_back(StoredMember(c.name, Bytes(1, 1), 1));
    host::Session s(LoadedFilter(), ArchiveOf(members));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    ASSERT_EQ(s.ListAll(), ZE_READ_OK);
    std::vector<host::Row> rows = s.Rows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].name, cases[i].chars) << i;
}

TEST(Listing, DirectoryEntriesAreDroppedButTwoByteNamesEndingIn5CAreNot)
{
    struct DirCase {
        Member member;
        bool listed;
    };
    // An entry is dropped when its last character, not merely its last byte, is a separator. 0x83
    // 0x5C is one character and stays listed; with another 0x5C after it the name ends in a real
    // backslash and goes. The names have to be walked from the front to tell the two apart.
    const DirCase cases[] = {
        {lzhtools::DirectoryMember("docs/", 0), false},
        {Numbered(0), true},
        {lzhtools::DirectoryMember("docs/sub/", 1), false},
        {StoredMember("\x83\x5C", Bytes{'s', 'j'}, 1), true},             // ends in a trail byte 0x5C
        {lzhtools::DirectoryMember("a/b/", 2), false},
        {StoredMember("dir\\\x95\x5C", Bytes{'h'}, 0), true},
        {StoredMember("x/", Bytes{'x'}, 1), false},                        // a name that ends with a separator
        {StoredMember("\x83\x5C\x5C", Bytes{'y'}, 1), false},             // a real backslash after the character
        {StoredMember("\\", Bytes{'z'}, 1), false},
        {StoredMember("a\xE9\\", Bytes{'e'}, 1), true},                    // 0xE9 0x5C is one character
        {StoredMember("\x1F\\", Bytes{'c'}, 1), true},
        {StoredMember("", Bytes{'n'}, 1), true},                           // an empty name is no directory
        {lzhtools::DirectoryMember("trailing/", 1), false},
    };
    std::vector<Member> members;
    std::vector<const Member*> listed;
    for (const DirCase& c : cases)
        members.push_back(c.member);
    // The pointers are taken in a second loop, once members has its final size; growing the vector
    // would move the elements they point to.
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].listed)
            listed.push_back(&members[i]);

    host::Session s(LoadedFilter(), ArchiveOf(members));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    ASSERT_EQ(s.ListAll(), ZE_READ_OK);
    std::vector<host::Row> rows = s.Rows();
    ASSERT_EQ(rows.size(), listed.size());
    // One break for each listed row and one for the end of the section.
    EXPECT_EQ(s.recorder.CallsOf(ZE_RTN_BREAK).size(), listed.size() + 1) << "no break for a directory";
    // Row numbers count listed members only. Had a dropped directory taken a place in the location
    // table, the rows after it would extract the wrong content.
    for (size_t row = 0; row < listed.size(); ++row)
        ExpectExtracts(s, static_cast<uint32_t>(row), *listed[row]);
}

// Names from extended headers over 100 bytes, and directory texts with and
// without their closing separator; a directory entry whose text has none
// still ends in one and is dropped.
TEST(Listing, LongNamesAndDirectoriesJoinWhole)
{
    auto withExt = [](const std::string& base, uint8_t level, std::vector<lzhtools::ExtHeader> ext) {
        Member m = StoredMember(base, Bytes{'x'}, level);
        m.ext = ext;
        return m;
    };
    // The directory text has no closing separator and the file name is empty, so the joined name
    // ends in a separator only because joining adds one.
    Member dirEntry = lzhtools::DirectoryMember("docs/", 2);
    dirEntry.ext = {lzhtools::FileNameExt(""), lzhtools::DirectoryExt("docs")};
    struct JoinCase {
        Member member;
        std::string name;   // "" for a member that is not listed
    };
    // 0xFF separates directories inside an extended header, and a closing one must not lead to a
    // doubled backslash. The text 0x95 0x5C ends in a trail byte that only looks like a backslash,
    // so it still needs a separator before "a".
    const JoinCase cases[] = {
        {withExt("", 2, {lzhtools::FileNameExt(std::string(200, 'n'))}), std::string(200, 'n')},
        {withExt("", 2, {lzhtools::DirectoryExt(std::string(150, 'd')), lzhtools::FileNameExt("f.txt")}),
         std::string(150, 'd') + "\\f.txt"},
        {withExt("hello.txt", 1, {lzhtools::DirectoryExt("subdir")}), "subdir\\hello.txt"},
        {withExt("", 2, {lzhtools::DirectoryExt("subdir\xFF"), lzhtools::FileNameExt("hello.txt")}),
         "subdir\\hello.txt"},
        {withExt("a", 1, {lzhtools::DirectoryExt("\x95\x5C")}), "\x95\x5C\\a"},
        {dirEntry, ""},
    };
    std::vector<Member> members;
    std::vector<const JoinCase*> listed;
    for (const JoinCase& c : cases) {
        members.push_back(c.member);
        if (!c.name.empty())
            listed.push_back(&c);
    }
    host::Session s(LoadedFilter(), ArchiveOf(members));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    ASSERT_EQ(s.ListAll(), ZE_READ_OK);
    std::vector<host::Row> rows = s.Rows();
    ASSERT_EQ(rows.size(), listed.size());
    for (size_t row = 0; row < listed.size(); ++row) {
        EXPECT_EQ(rows[row].NameBytes(), listed[row]->name) << row;
        ExpectExtracts(s, static_cast<uint32_t>(row), listed[row]->member);
    }
}

TEST(Listing, PausedAtEveryRowResumedRestoredAndReplayed)
{
    std::vector<Member> members = NumberedMembers(10);
    // One directory lies between m3 and m4 and another after m9. The first must be passed within
    // the call that lists m4, without a pause or a row number of its own.
    members.insert(members.begin() + 4, lzhtools::DirectoryMember("between/", 1));
    members.push_back(lzhtools::DirectoryMember("last/", 2));
    host::Session s(LoadedFilter(), ArchiveOf(members));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    // A non-zero answer to a row break pauses the listing, so each streamRead returns after one
    // row.
    s.recorder.breakAnswer = [](int) { return 1; };

    // One row per call; the save record after each call.
    std::vector<std::array<uint8_t, ZE_SAVE_RECORD_SIZE>> saves = {Save(s)};
    for (int call = 0; call < 10; ++call) {
        ASSERT_EQ(s.filter.streamRead(s.archive.stream(), s.inst), ZE_READ_OK);
        ASSERT_EQ(s.Rows().size(), static_cast<size_t>(call + 1));
        EXPECT_EQ(s.Rows().back().NameBytes(), "m" + std::to_string(call) + ".txt");
        saves.push_back(Save(s));
        EXPECT_EQ(saves.back()[4] | saves.back()[5] << 8, call + 1) << "rowCount";
    }
    // The end of the section, and again: the trailing directory is walked
    // again and ends the section again.
    for (int again = 0; again < 2; ++again) {
        s.recorder.Clear();
        // The tenth call paused at the break of m9, before the end was reported. This call
        // therefore records a single break.
        ASSERT_EQ(s.filter.streamRead(s.archive.stream(), s.inst), ZE_READ_OK);
        ASSERT_EQ(s.recorder.calls.size(), 1u);
        EXPECT_EQ(s.recorder.calls[0].args[0], static_cast<uint32_t>(ZE_BREAK_END_OF_SECTION));
    }

    // Restoring any save record replays from that row on, with the same
    // rows, and every row still extracts its own member.
    s.recorder.breakAnswer = nullptr;
    for (size_t from = 0; from < saves.size(); ++from) {
        SCOPED_TRACE(from);
        s.filter.setData(saves[from].data(), s.inst);
        s.recorder.Clear();
        ASSERT_EQ(s.ListAll(), ZE_READ_OK);
        std::vector<host::Row> rows = s.Rows();
        // From record 3 on, 7 rows remain and the first is m3; from record 10 on there are none,
        // yet the section still ends properly.
        ASSERT_EQ(rows.size(), 10 - from);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].NameBytes(), "m" + std::to_string(from + i) + ".txt");
        EXPECT_EQ(Save(s), saves.back()) << "the end leaves the position after the last row";
    }
    for (int row = 0; row < 10; ++row)
        ExpectExtracts(s, static_cast<uint32_t>(row), Numbered(row, static_cast<uint8_t>(row % 3)));
    EXPECT_TRUE(s.Extract(10).bytes.empty()) << "row 10 was never listed";
    // The recorder was last cleared before the final replay, so the one abort belongs to row 10
    // and none to the ten extractions before it.
    EXPECT_EQ(s.recorder.CallsOf(ZE_RTN_ABORT).size(), 1u);
}

TEST(Listing, SaveRecordRestoredInALaterOpen)
{
    const int count = 300;
    std::vector<Member> members = NumberedMembers(count);
    Bytes archive = ArchiveOf(members);

    std::array<uint8_t, ZE_SAVE_RECORD_SIZE> at200{};
    {
        host::Session first(LoadedFilter(), archive);
        ASSERT_EQ(first.Open(), ZE_OPEN_OK);
        // The answer function gets the zero-based row number: pausing at row 199 leaves 200 rows
        // counted.
        first.recorder.breakAnswer = [](int row) { return row == 199 ? 1 : 0; };
        ASSERT_EQ(first.filter.streamRead(first.archive.stream(), first.inst), ZE_READ_OK);
        at200 = Save(first);
        ASSERT_EQ(at200[4] | at200[5] << 8, 200);
    }

    host::Session later(LoadedFilter(), archive);
    ASSERT_EQ(later.Open(), ZE_OPEN_OK);
    // The record restores a position, not the location table. This session's table gets entries
    // only from the rows it lists itself.
    later.filter.setData(at200.data(), later.inst);
    ASSERT_EQ(later.ListAll(), ZE_READ_OK);
    std::vector<host::Row> rows = later.Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(count - 200));
    EXPECT_EQ(rows.front().NameBytes(), "m200.txt");
    // Rows from 200 on extract; the rows the restore skipped do not.
    for (int row : {200, 201, 263, 299})
        ExpectExtracts(later, static_cast<uint32_t>(row), members[row]);
    later.recorder.Clear();
    for (int row : {0, 5, 199}) {
        host::Extraction x = later.Extract(static_cast<uint32_t>(row));
        EXPECT_TRUE(x.bytes.empty()) << row;
    }
    // One abort for each of the three rows refused.
    EXPECT_EQ(later.recorder.CallsOf(ZE_RTN_ABORT).size(), 3u);

    // A pass from the start lists the skipped rows, and then they extract.
    uint8_t start[ZE_SAVE_RECORD_SIZE] = {0, 0, 0, 0, 0, 0};
    later.filter.setData(start, later.inst);
    later.recorder.Clear();
    ASSERT_EQ(later.ListAll(), ZE_READ_OK);
    ASSERT_EQ(later.Rows().size(), static_cast<size_t>(count));
    ExpectExtracts(later, 5, members[5]);
}

TEST(Listing, RestoredRowBeyondTheTableLimitFails)
{
    Bytes archive = ArchiveOf(NumberedMembers(3));
    host::Session s(LoadedFilter(), archive);
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    // Row 40000 of a resume at the first header: more than 32,768 entries.
    uint8_t save[ZE_SAVE_RECORD_SIZE] = {0, 0, 0, 0, 0x40, 0x9C};
    s.filter.setData(save, s.inst);
    s.recorder.Clear();
    EXPECT_EQ(s.filter.streamRead(s.archive.stream(), s.inst), ZE_READ_FAILED);
    ASSERT_FALSE(s.recorder.calls.empty());
    EXPECT_EQ(s.recorder.calls.back().id, static_cast<uint32_t>(ZE_RTN_ABORT));
    EXPECT_TRUE(s.recorder.CallsOf(ZE_RTN_BREAK).empty());
    // The two values are the size and date-time of one row. The table refuses the row after they
    // are sent and before its break, so the host sees an abort in place of the break.
    EXPECT_EQ(s.recorder.CallsOf(ZE_RTN_VALUE).size(), 2u) << "the row was emitted before the table failed";
}

TEST(Listing, AtMost32768Rows)
{
    // 32,769 members of 22-byte headers and one packed byte each.
    std::vector<Member> members(32769);
    for (size_t i = 0; i < members.size(); ++i) {
        members[i].level = 0;
        members[i].tail = lzhtools::kTailNone;
        // The content is the row number modulo 256, so row 64 holds 64 and row 32767 holds 255.
        members[i].packed = {static_cast<uint8_t>(i)};
        members[i].original = members[i].packed;
    }
    host::Session s(LoadedFilter(), ArchiveOf(members));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    s.recorder.Clear();
    EXPECT_EQ(s.filter.streamRead(s.archive.stream(), s.inst), ZE_READ_FAILED);
    EXPECT_EQ(s.Rows().size(), 32768u);
    EXPECT_EQ(s.recorder.CallsOf(ZE_RTN_BREAK).size(), 32768u);
    ASSERT_EQ(s.recorder.CallsOf(ZE_RTN_ABORT).size(), 1u);
    EXPECT_EQ(s.recorder.calls.back().id, static_cast<uint32_t>(ZE_RTN_ABORT));
    // That makes 65,538 values against 32,768 breaks: the refused row has its fields but no break.
    EXPECT_EQ(s.recorder.CallsOf(ZE_RTN_VALUE).size(), 2u * 32769) << "the last row is emitted, then refused";

    // The table holds all 32,768 rows.
    for (uint32_t row : {0u, 64u, 4096u, 32767u}) {
        host::Extraction x = s.Extract(row);
        EXPECT_EQ(x.resultWord, ZE_EXTRACT_OK) << row;
        EXPECT_EQ(x.bytes, members[row].packed) << row;
    }
}

struct MalformedCase {
    const char* what;
    Member member;
};

// A member whose next header would lie at its own start plus `delta`
// (wrapping the 32-bit offset around).
Member PointingAt(Member m, int64_t delta)
{
    // Levels 0/1 count the packed size from the end of the base header
    // (it covers the extended headers); levels 2 and 3 from the packed data.
    Bytes header;
    // Written out once just to measure the header, whose length depends on the level and its
    // extended headers.
    lzhtools::AppendMember(header, m);
    // For levels 0 and 1 the size byte covers name and tail but neither itself nor the checksum
    // byte; those are the 2 added here.
    uint32_t counted = m.level >= 2 ? static_cast<uint32_t>(header.size() - m.packed.size())
                                    : static_cast<uint32_t>(m.name.size() + m.tail + 2);
    m.packedSize = static_cast<uint32_t>(delta - counted);
    return m;
}

TEST(Listing, MalformedHeadersAbortAfterTheRowsBeforeThem)
{
    // The damaged members are mostly number 9, a name that would stand out if one of them were
    // listed.
    Member badMethod = Numbered(9);
    badMethod.method = "-xh5-";
    Member badTail = Numbered(9);
    // A tail of 21 leaves one byte after the name, where the 16-bit CRC needs two.
    badTail.tail = 21;
    Member badLevel = Numbered(9);
    badLevel.level = 4;
    Member tooBig = Numbered(9, 2);
    tooBig.headerSize = 9000;
    Member level3Short = Numbered(9, 3);
    // One less than the 32 bytes of the fixed level-3 fields. The next case is one byte over the
    // upper limit of 1 MiB.
    level3Short.headerSize = 31;
    Member level3Big = Numbered(9, 3);
    level3Big.headerSize = (1u << 20) + 1;
    Member level3Width = Numbered(9, 3);
    level3Width.sizeWidth = 2;
    const MalformedCase cases[] = {
        {"bad method", badMethod},
        {"bad tail", badTail},
        {"bad level", badLevel},
        {"level-2 header beyond the buffer", tooBig},
        {"level-3 header of 31 bytes", level3Short},
        {"level-3 header over 1 MiB", level3Big},
        {"level-3 header with 16-bit sizes", level3Width},
        {"level 1 pointing at itself", PointingAt(Numbered(9, 1), 0)},
        {"level 0 pointing before itself", PointingAt(Numbered(9, 0), -40)},
        {"level 2 pointing at itself", PointingAt(Numbered(9, 2), 0)},
        {"level 2 pointing before itself", PointingAt(Numbered(9, 2), -50)},
        {"level 3 pointing at itself", PointingAt(Numbered(9, 3), 0)},
        {"directory pointing at itself", PointingAt(lzhtools::DirectoryMember("loop/", 1), 0)},
        {"level-2 directory pointing at itself", PointingAt(lzhtools::DirectoryMember("loop/", 2), 0)},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The damaged member stands third, so two rows must come out before it and the sound
        // member behind it must not be reached.
        std::vector<Member> members = {Numbered(0, 1), Numbered(1, 2), c.member, Numbered(3)};
        Bytes bytes = ArchiveOf(members);
        // With the padding a 9000-byte header lies wholly inside the archive, so its size has to
        // be refused by a check and not by running out of data.
        bytes.resize(bytes.size() + 10000, 0);   // room for the damaged sizes
        host::Session s(LoadedFilter(), bytes);
        ASSERT_EQ(s.Open(), ZE_OPEN_OK);
        s.recorder.Clear();
        // One call: the walk must neither loop nor emit the bad member.
        EXPECT_EQ(s.filter.streamRead(s.archive.stream(), s.inst), ZE_READ_FAILED);
        std::vector<host::Row> rows = s.Rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].NameBytes(), "m1.txt");
        ASSERT_FALSE(s.recorder.calls.empty());
        EXPECT_EQ(s.recorder.calls.back().id, static_cast<uint32_t>(ZE_RTN_ABORT));
        EXPECT_EQ(s.recorder.calls.back().args, std::vector<uint32_t>{0});
        size_t lastBreak = 0;
        for (size_t i = 0; i < s.recorder.calls.size(); ++i)
            if (s.recorder.calls[i].id == ZE_RTN_BREAK)
                lastBreak = i;
        // The abort is the last call and the break of the second row the one before it, so not
        // even part of the damaged row was sent.
        EXPECT_EQ(lastBreak + 2, s.recorder.calls.size()) << "nothing between the last row and the abort";
        // The rows before it still extract; the failure repeats when the
        // host calls again.
        ExpectExtracts(s, 1, members[1]);
        s.recorder.Clear();
        // The position stays at the damaged header after a failure: a second call fails there
        // again and does not repeat the two rows.
        EXPECT_EQ(s.filter.streamRead(s.archive.stream(), s.inst), ZE_READ_FAILED);
        EXPECT_TRUE(s.Rows().empty());
    }
}

TEST(Listing, LevelTwoMembersWithoutPackedBytesAtTheEnd)
{
    // A level-2 archive whose last members have no packed bytes and no end
    // marker follows them: each is listed.
    Member link = StoredMember("link|target", {}, 2);
    // The method alone does not make an entry a directory: this name does not end in a separator,
    // so the row is listed.
    link.method = "-lhd-";
    std::vector<Member> members = {Numbered(0, 2), StoredMember("empty", {}, 2), link};
    host::Session s(LoadedFilter(), ArchiveOf(members, false));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    ASSERT_EQ(s.ListAll(), ZE_READ_OK);
    std::vector<host::Row> rows = s.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].NameBytes(), "empty");
    EXPECT_EQ(rows[2].NameBytes(), "link|target");
}

TEST(Listing, LevelTwoHeadersPaddedOrShortFindTheNextMember)
{
    Member padded = Numbered(0, 2);
    // One byte more than the header's fields need, which the walk must step over to reach the next
    // member.
    padded.padding = {0};
    Member shortSize = Numbered(1, 2);
    shortSize.ext.insert(shortSize.ext.begin(), lzhtools::RawExt(0x50, "\xED\x01"));
    Bytes header;
    lzhtools::AppendMember(header, shortSize);
    // The whole header without the packed data, less 2, so the stored size falls two bytes short
    // of the real length. Taken literally it would place the packed data, and every later header,
    // two bytes too early.
    shortSize.headerSize = static_cast<uint16_t>(header.size() - shortSize.packed.size() - 2);
    std::vector<Member> members = {padded, shortSize, Numbered(2, 2), Numbered(3, 1)};
    host::Session s(LoadedFilter(), ArchiveOf(members));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    ASSERT_EQ(s.ListAll(), ZE_READ_OK);
    ASSERT_EQ(s.Rows().size(), 4u);
    for (uint32_t row = 0; row < 4; ++row)
        ExpectExtracts(s, row, members[row]);
}

// Level-3 members among others: listed with their names, sizes,
// date-times and systems, and extracted, stored and compressed.
TEST(Listing, LevelThreeMembersListAndExtract)
{
    Member stored = StoredMember("", Bytes(3000, 3), 3);
    // Each 0xFF becomes a backslash, and the closing one already separates the file name:
    // "docs\\old\\a.txt".
    stored.ext = {lzhtools::DirectoryExt("docs\xFFold\xFF"), lzhtools::FileNameExt("a.txt")};
    stored.unixTime = 951914096;   // 2000-03-01 12:34:56 UTC
    stored.system = 'U';
    const Bytes text = sample::Text(30000);
    Member packed = lzhtools::PackedMember("-lh5-", "b.txt", lzhtools::EncodeLh5(text), text, 3);
    // Put in front of the other extended headers, so the name is found only by stepping over
    // nearly 300 bytes of a header the listing has no use for.
    packed.ext.insert(packed.ext.begin(), lzhtools::RawExt(0x7F, std::string(297, 'x')));
    packed.system = '2';
    std::vector<Member> members = {stored, packed, Numbered(2, 1), Numbered(3, 3)};
    host::Session s(LoadedFilter(), ArchiveOf(members));
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    ASSERT_EQ(s.ListAll(), ZE_READ_OK);
    std::vector<host::Row> rows = s.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].NameBytes(), "docs\\old\\a.txt");
    EXPECT_EQ(rows[0].size, 3000u);
    EXPECT_EQ(rows[0].dateTime, lzhtools::DosDateTime(2000, 3, 1, 12, 34, 56));
    EXPECT_EQ(rows[0].system, CharsOf("UNIX"));
    EXPECT_EQ(rows[1].NameBytes(), "b.txt");
    EXPECT_EQ(rows[1].size, 30000u);
    EXPECT_EQ(rows[1].system, CharsOf("Unknown"));
    EXPECT_EQ(rows[3].NameBytes(), "m3.txt");
    for (uint32_t row = 0; row < 4; ++row)
        ExpectExtracts(s, row, members[row]);
}

// 2,000 level-1 headers of 32 bytes, each with no packed data of its own,
// whose first extended-header sizes all lead to one run of 3-byte extended
// headers after the last header; the run is the packed data of the last
// member.  Followed without bound, every header's chain would run through
// the whole run.  Listing and extracting every member reads each byte of
// the archive a few times, not once per header.
TEST(Listing, ExtendedHeaderChainsEndAtThePackedSize)
{
    const uint32_t kHeaders = 2000, kHeaderBytes = 32, kRunHeaders = 20000;
    // 2000 headers of 32 bytes put the run at offset 64000, and its 20000 headers of 3 bytes make
    // it 60000 bytes long.
    const uint32_t runStart = kHeaders * kHeaderBytes;
    Bytes run;
    for (uint32_t j = 0; j < kRunHeaders; ++j) {
        // Each 3-byte header is a type byte and the size of the next header, low byte first. The
        // last one says 0 and ends the chain.
        uint16_t next = j + 1 < kRunHeaders ? 3 : 0;
        run.insert(run.end(), {0x40, static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8)});
    }
    std::vector<Member> members;
    for (uint32_t i = 0; i < kHeaders; ++i) {
        char name[8];
        snprintf(name, sizeof name, "f%04u", i);
        Member m = StoredMember(name, {}, 1);
        // Each chain starts right after its own header and its first
        // extended header ends 3 bytes into the run, with the run's first
        // next-size field.
        m.firstExtSize = static_cast<uint16_t>(runStart + 3 - (i + 1) * kHeaderBytes);
        // Packed data follows its own header, so giving the run to the last member places it right
        // behind all the headers. The others have a packed size of 0, which leaves no room for any
        // extended header.
        if (i + 1 == kHeaders)
            m.packed = run;
        members.push_back(m);
    }
    lzhtools::Layout layout;
    Bytes bytes = lzhtools::WriteArchive({{}, members, true}, &layout);
    // Confirms the offsets the chain sizes were computed from; with headers of another length the
    // chains would miss the run and the test would prove nothing.
    ASSERT_EQ(layout.headerPos[kHeaders - 1], runStart - kHeaderBytes);
    ASSERT_EQ(layout.dataPos[kHeaders - 1], runStart);

    host::Session s(LoadedFilter(), bytes);
    ASSERT_EQ(s.Open(), ZE_OPEN_OK);
    ASSERT_EQ(s.ListAll(), ZE_READ_OK);
    std::vector<host::Row> rows = s.Rows();
    ASSERT_EQ(rows.size(), kHeaders);
    EXPECT_EQ(rows[kHeaders - 1].NameBytes(), "f1999");
    for (uint32_t row = 0; row < kHeaders; ++row) {
        host::Extraction x = s.Extract(row);
        ASSERT_EQ(x.resultWord, ZE_EXTRACT_OK) << row;
        ASSERT_TRUE(x.bytes.empty()) << row;
    }
    // The archive is about 124,000 bytes, so the limit is near 496,000. Following the 60,000-byte
    // run from each of the 2,000 headers would read about 120 million.
    EXPECT_LE(s.archive.bytesDelivered, 4u * bytes.size());
}

}  // namespace
