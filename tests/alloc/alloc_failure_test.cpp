// Opening with each allocation of the buffers failing in turn: the open
// reports -6, nothing stays allocated, and close is safe afterwards.
// The executable's malloc and free count and fail allocations.
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "common/loaded_filter.h"
#include "instance/filter.h"
#include "harness/mem_stream.h"

#include "counting_malloc.h"

using alloc_hooks::allocations;
using alloc_hooks::armed;
using alloc_hooks::failAt;
using alloc_hooks::liveBlocks;

namespace {

host::Filter& Lib()
{
    return testlib::LoadedFilter();
}

struct Counts {
    int allocations;
    int live;
    int32_t result;
};

// One open of `filterId` with allocation `fail` (0-based, counted from the
// open; -1 none) failing, then close and free.
Counts OpenWithFailure(uint16_t filterId, int fail, bool closeTwice)
{
    host::Filter& f = Lib();
    std::vector<uint8_t> archive(64, 0);
    archive[2] = '-';
    archive[3] = 'l';
    archive[6] = '-';
    host::MemStream stream(archive);
    VwOpenInfo info{};

    VwInstance* inst = f.allocProc();
    uint32_t local;
    f.localUp(0, &local, inst);
    allocations = 0;
    failAt = fail;
    liveBlocks = 0;
    armed = true;
    int32_t result = f.streamOpen(stream.stream(), filterId, "a.lzh", &info, inst);
    int made = allocations;
    int liveAfterOpen = liveBlocks;
    f.streamClose(stream.stream(), inst);
    if (closeTwice)
        f.streamClose(stream.stream(), inst);
    armed = false;
    f.freeProc(inst);
    (void)liveAfterOpen;
    return {made, liveBlocks, result};
}

TEST(AllocBuffers, EveryFailureReleasesEverythingAndCloseIsSafe)
{
    Counts whole = OpenWithFailure(ZE_FILTER_PLAIN, -1, false);
    if (whole.result == ZE_OPEN_BAD_FILTER)
        GTEST_SKIP() << "opening is not built yet";
    ASSERT_EQ(whole.result, 0);
    ASSERT_EQ(whole.allocations, 15) << "location table, I/O buffer, thirteen decoder buffers";
    EXPECT_EQ(whole.live, 0) << "close releases everything";

    for (uint16_t id : {ZE_FILTER_PLAIN, ZE_FILTER_SFX}) {
        for (int fail = 0; fail < 15; ++fail) {
            Counts c = OpenWithFailure(id, fail, true);
            EXPECT_EQ(c.result, ZE_OPEN_NO_MEMORY) << "filter " << id << " allocation " << fail;
            EXPECT_EQ(c.live, 0) << "filter " << id << " allocation " << fail;
            // A failure in the first two gives up at once; later ones are
            // all requested anyway.
            EXPECT_EQ(c.allocations, fail < 2 ? 2 : 15) << "filter " << id << " allocation " << fail;
        }
    }
}

TEST(AllocProc, PassesOnAnExhaustedAllocator)
{
    host::Filter& f = Lib();
    allocations = 0;
    failAt = 0;
    armed = true;
    VwInstance* inst = f.allocProc();
    armed = false;
    EXPECT_EQ(inst, nullptr);
}

// VwFreeProc releases the record, and only it; a null record is ignored
// (nothing released, nothing touched).
TEST(FreeProc, ReleasesTheRecordAndIgnoresNull)
{
    host::Filter& f = Lib();
    alloc_hooks::Arm();
    VwInstance* inst = f.allocProc();
    f.freeProc(inst);
    f.freeProc(nullptr);
    alloc_hooks::Disarm();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(alloc_hooks::frees, 1);
    EXPECT_EQ(liveBlocks, 0);
}

}  // namespace
