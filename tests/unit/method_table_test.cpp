// The method names by index and LzhInit name the same method at every one
// of LzhInit's ten slots, so that a method index means one method wherever
// it is read.
#include <string.h>

#include <gtest/gtest.h>

#include "vu_dov/decoders/lzh_init.h"

namespace {

TEST(MethodTable, FirstRowsAreLzhInitSlotForSlot)
{
    for (int slot = 0; slot < kMethodSlots; ++slot)
        EXPECT_EQ(memcmp(kMethodNames[slot], LzhInit.methodTable[slot], kMethodNameBytes), 0) << "slot " << slot;
}

}  // namespace
