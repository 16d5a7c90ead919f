// Nothing is allocated while listing or extracting, apart from the growth
// of the location table: every VwStreamRead and VwDoSpecial call runs with
// the counting malloc armed.  The host side of these calls (output
// routines, streams, progress) allocates nothing itself.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../vu_dov/interface/instance.h"
#include "common/corpus.h"
#include "common/loaded_filter.h"
#include "counting_malloc.h"
#include "harness/filter.h"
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
    return reinterpret_cast<LzhInstance*>(inst)->locCapacity;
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
    for (uint32_t row = 0; row < rows; ++row) {
        out.used = 0;
        VwExtractRequest request{};
        request.output = &out.ops;
        request.memberIndex = row;
        uint16_t word = 0xFFFF;
        alloc_hooks::Arm();
        f.doSpecial(in.stream(), &request, &NoStop, 0, &word, 0, inst);
        alloc_hooks::Disarm();
        EXPECT_EQ(alloc_hooks::allocations, 0) << what << ": extraction of row " << row;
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
        GTEST_SKIP() << "no corpus";
    for (const auto& [archive, lines] : corpus::ByArchive())
        if (!lines[0].IsSfx() && lines[0].row != "ABORT")
            ListAndExtract(corpus::Archive(archive), archive);
}

}  // namespace
