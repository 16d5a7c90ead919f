// Nothing is allocated while listing or extracting, apart from the growth
// of the location table and the decoding buffer that an instance allocates
// when it first decodes a member of windows up to 8 KiB, of -lh6- or -lh7-,
// or of -lhx- (one buffer for each of the three): every VwStreamRead and
// VwDoSpecial call runs with the counting malloc armed.  The host side of
// these calls (output routines, streams, progress) allocates nothing
// itself.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../vu_dov/interface/buffers.h"
#include "../../vu_dov/interface/instance.h"
#include "common/corpus.h"
#include "common/loaded_filter.h"
#include "counting_malloc.h"
#include "instance/filter.h"
#include "harness/instance_probe.h"
#include "harness/mem_stream.h"
#include "lib/archive_writer.h"
#include "lib/lh5_encoder.h"

namespace {


// Output routines and a progress routine that allocate nothing.
int rowsSeen = 0;
bool sectionEnded = false;

uint32_t PauseEveryRow(uint32_t kind, uint32_t, uint32_t, uint32_t)
{
    if (kind == ZE_BREAK_END_OF_SECTION)
        sectionEnded = true;
    else
        ++rowsSeen;
    return 1;
}

int32_t NoStop(uint32_t, uint32_t)
{
    return 0;
}

int progressCalls = 0;

int32_t CountProgress(uint32_t, uint32_t)
{
    ++progressCalls;
    return 0;
}

// The decoding buffers with their slack.
constexpr size_t kShortWindow = kShortDecodeBytes + kDecodeSlackBytes;
constexpr size_t kLargeWindow = kLargeDecodeBytes + kDecodeSlackBytes;
constexpr size_t kWidestWindow = kWidestDecodeBytes + kDecodeSlackBytes;

// An output stream into a buffer reserved beforehand.
struct FixedOut {
    VwStream ops;
    std::vector<uint8_t> buffer;
    size_t used = 0;

    explicit FixedOut(size_t capacity) : ops{nullptr, nullptr, Write, nullptr, nullptr}, buffer(capacity) {}
    static int32_t Write(VwStream* s, const void* src, uint32_t count, uint32_t* accepted)
    {
        FixedOut& f = *reinterpret_cast<FixedOut*>(s);
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, f.buffer.size() - f.used));
        memcpy(f.buffer.data() + f.used, src, n);
        f.used += n;
        *accepted = n;
        return n == count ? 0 : -1;
    }
};

uint16_t Capacity(VwInstance* inst)
{
    return reinterpret_cast<VwInstance*>(inst)->listing.locCapacity;
}

// A new instance open on `in`, with RtnBreak pausing at every row and no
// other output routine; null when the open fails.
VwInstance* OpenPausing(host::MemStream& in)
{
    host::Filter& f = testlib::LoadedFilter();
    VwInstance* inst = f.allocProc();
    uint32_t local = 0;
    f.localUp(0, &local, inst);
    f.setSoRtn(ZE_RTN_BREAK, reinterpret_cast<void*>(&PauseEveryRow), inst);
    VwOpenInfo info{};
    if (f.streamOpen(in.stream(), ZE_FILTER_PLAIN, "a.lzh", &info, inst) != 0) {
        f.streamClose(in.stream(), inst);
        f.freeProc(inst);
        return nullptr;
    }
    return inst;
}

// Lists `archive` one row per call and extracts every row, each call
// armed; checks the counts after each.  Optionally restores `restore`
// first (a save record from another listing).
void ListAndExtract(const std::vector<uint8_t>& archive, const std::string& what, const uint8_t* restore = nullptr)
{
    host::Filter& f = testlib::LoadedFilter();
    host::MemStream in(archive);
    VwInstance* inst = OpenPausing(in);
    ASSERT_NE(inst, nullptr) << what;

    alloc_hooks::Arm();
    f.streamSection(in.stream(), inst);
    alloc_hooks::Disarm();
    EXPECT_EQ(alloc_hooks::allocations, 0) << what << ": VwStreamSection";
    if (restore != nullptr)
        f.setData(restore, inst);

    rowsSeen = 0;
    sectionEnded = false;
    int growths = 0;
    for (int call = 0; !sectionEnded && call < 40000; ++call) {
        uint16_t before = Capacity(inst);
        alloc_hooks::Arm();
        int32_t result = f.streamRead(in.stream(), inst);
        alloc_hooks::Disarm();
        ASSERT_EQ(result, 0) << what;
        uint16_t after = Capacity(inst);
        if (after == before) {
            EXPECT_EQ(alloc_hooks::allocations, 0) << what << ": call " << call;
            EXPECT_EQ(alloc_hooks::frees, 0) << what << ": call " << call;
            continue;
        }
        // One new table of the grown size; the old one released.
        ++growths;
        EXPECT_EQ(alloc_hooks::allocations, 1) << what << ": call " << call;
        EXPECT_EQ(alloc_hooks::sizes[0], static_cast<size_t>(after) * 4) << what << ": call " << call;
        EXPECT_EQ(alloc_hooks::liveBlocks, 0) << what << ": call " << call;
    }
    EXPECT_TRUE(sectionEnded) << what;

    uint8_t save[ZE_SAVE_RECORD_SIZE];
    f.getData(save, inst);
    uint16_t rows = static_cast<uint16_t>(save[4] | save[5] << 8);
    FixedOut out(1 << 20);
    bool shortWindow = false, largeWindow = false, widestWindow = false;
    for (uint32_t row = 0; row < rows; ++row) {
        out.used = 0;
        VwExtractRequest request{};
        request.output = &out.ops;
        request.memberIndex = row;
        uint16_t word = 0xFFFF;
        alloc_hooks::Arm();
        f.doSpecial(in.stream(), &request, &NoStop, 0, &word, 0, inst);
        alloc_hooks::Disarm();
        if (!shortWindow && alloc_hooks::allocations == 1 && alloc_hooks::sizes[0] == kShortWindow) {
            shortWindow = true;   // the first member of a window up to 8 KiB (damaged or not): kept until close
        } else if (!largeWindow && alloc_hooks::allocations == 1 && alloc_hooks::sizes[0] == kLargeWindow) {
            largeWindow = true;   // the first -lh6-/-lh7- member: kept until close
            EXPECT_EQ(word, 0) << what << ": extraction of row " << row;
        } else if (!widestWindow && alloc_hooks::allocations == 1 && alloc_hooks::sizes[0] == kWidestWindow) {
            widestWindow = true;   // the first -lhx- member
            EXPECT_EQ(word, 0) << what << ": extraction of row " << row;
        } else {
            EXPECT_EQ(alloc_hooks::allocations, 0) << what << ": extraction of row " << row;
        }
        EXPECT_EQ(alloc_hooks::frees, 0) << what << ": extraction of row " << row;
    }
    f.streamClose(in.stream(), inst);
    f.freeProc(inst);
    if (rows > 64)
        EXPECT_GT(growths, 0) << what;
}

std::vector<uint8_t> ManyMembers(int count)
{
    lzhtools::Archive a;
    std::vector<uint8_t> text(3000);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<uint8_t>("abcabdabe"[i % 9] + i / 700);
    std::vector<uint8_t> packed = lzhtools::EncodeLh5(text);
    for (int i = 0; i < count; ++i) {
        std::string name = "m" + std::to_string(i);
        a.members.push_back(i % 3 == 0 ? lzhtools::PackedMember("-lh5-", name, packed, text, static_cast<uint8_t>(i % 3))
                                       : lzhtools::StoredMember(name, {1, 2, 3}, static_cast<uint8_t>(i % 3)));
    }
    return lzhtools::WriteArchive(a);
}

TEST(AllocationDiscipline, ListingGrowsOnlyTheLocationTableAndExtractionAllocatesNothing)
{
    ListAndExtract(ManyMembers(300), "300 members");
}

// A save record restored in a fresh open: the table grows once, straight
// to a size that holds the row.
TEST(AllocationDiscipline, RestoredSaveRecordGrowsTheTableOnce)
{
    std::vector<uint8_t> archive = ManyMembers(260);
    // The save record of row 200: its offset from a first listing.
    host::Filter& f = testlib::LoadedFilter();
    host::MemStream in(archive);
    VwInstance* inst = OpenPausing(in);
    ASSERT_NE(inst, nullptr);
    sectionEnded = false;
    for (int call = 0; call < 200; ++call)
        ASSERT_EQ(f.streamRead(in.stream(), inst), 0);
    uint8_t save[ZE_SAVE_RECORD_SIZE];
    f.getData(save, inst);
    f.streamClose(in.stream(), inst);
    f.freeProc(inst);
    ASSERT_EQ(save[4] | save[5] << 8, 200);

    ListAndExtract(archive, "restored at row 200", save);
}

TEST(AllocationDiscipline, CorpusArchives)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
    for (const auto& [archive, lines] : corpus::ByArchive())
        if (!lines[0].IsSfx() && lines[0].row != "ABORT")
            ListAndExtract(corpus::Archive(archive), archive);
}

// The decoding buffers of windows up to 8 KiB, of -lh6-/-lh7- and of -lhx-:
// each allocated once per instance, at its first such member, and released
// at close.  When that allocation fails, that member's result is 1 with
// nothing written and no progress call, and every other member, and the
// same member later, still comes out.
TEST(AllocationDiscipline, LargeWindowOnFirstUseAndItsFailure)
{
    std::vector<uint8_t> text(70000);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<uint8_t>("large window "[i % 13] + i / 9000);
    lzhtools::Archive a;
    a.members.push_back(lzhtools::PackedMember("-lh7-", "seven", lzhtools::EncodeLh5(text, lzhtools::Lh7Options()), text));
    a.members.push_back(lzhtools::PackedMember("-lh5-", "five", lzhtools::EncodeLh5(text), text));
    a.members.push_back(lzhtools::PackedMember("-lh6-", "six", lzhtools::EncodeLh5(text, lzhtools::Lh6Options()), text));
    a.members.push_back(lzhtools::PackedMember("-lhx-", "x", lzhtools::EncodeLh5(text, lzhtools::LhxOptions()), text));
    std::vector<uint8_t> archive = lzhtools::WriteArchive(a);

    host::Filter& f = testlib::LoadedFilter();
    host::MemStream in(archive);
    VwInstance* inst = OpenPausing(in);
    ASSERT_NE(inst, nullptr);
    f.streamSection(in.stream(), inst);
    sectionEnded = false;
    while (!sectionEnded)
        ASSERT_EQ(f.streamRead(in.stream(), inst), 0);

    struct Step {
        uint32_t row;
        int failAt;        // the allocation that fails, -1 none
        uint16_t result;
        int allocations;
    };
    const Step steps[] = {
        {0, 0, 1, 1},    // the window cannot be had
        {1, 0, 1, 1},    // nor the one of -lh5-
        {3, 0, 1, 1},    // nor the widest
        {1, -1, 0, 1},   // -lh5- has its own
        {0, -1, 0, 1},   // now it is allocated
        {2, -1, 0, 0},   // and serves -lh6- too
        {3, -1, 0, 1},   // -lhx- has its own
        {0, -1, 0, 0},
        {3, -1, 0, 0},
    };
    FixedOut out(1 << 20);
    for (const Step& step : steps) {
        SCOPED_TRACE("row " + std::to_string(step.row));
        out.used = 0;
        progressCalls = 0;
        VwExtractRequest request{};
        request.output = &out.ops;
        request.memberIndex = step.row;
        uint16_t word = 0xFFFF;
        alloc_hooks::Arm(step.failAt);
        f.doSpecial(in.stream(), &request, &CountProgress, 0, &word, 0, inst);
        alloc_hooks::Disarm();
        EXPECT_EQ(word, step.result);
        EXPECT_EQ(alloc_hooks::allocations, step.allocations);
        if (step.result == 0) {
            EXPECT_TRUE(out.used == text.size() && memcmp(out.buffer.data(), text.data(), text.size()) == 0);
        } else {
            EXPECT_EQ(out.used, 0u);
            EXPECT_EQ(progressCalls, 0);
            EXPECT_EQ(host::LastMemberFault(inst), kFaultWindowAllocation);
        }
    }
    alloc_hooks::Arm();
    f.streamClose(in.stream(), inst);
    alloc_hooks::Disarm();
    EXPECT_EQ(alloc_hooks::frees, 15 + 3) << "close releases the fifteen buffers of the open and the windows'";
    f.freeProc(inst);
}

}  // namespace
