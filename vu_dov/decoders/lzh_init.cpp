#include "lzh_init.h"

#include <stddef.h>
#include <string.h>

VW_EXPORT const LzhInitRecord LzhInit = {
    {
        {'-', 'l', 'h', '0', '-'},
        {'-', 'l', 'h', '1', '-'},
        {'-', 'l', 'h', '2', '-'},
        {'-', 'l', 'h', '3', '-'},
        {'-', 'l', 'h', '4', '-'},
        {'-', 'l', 'h', '5', '-'},
        {'-', 'l', 'z', 's', '-'},
        {'-', 'l', 'z', '5', '-'},
        {'-', 'l', 'z', '4', '-'},
        {0, 0, 0, 0, 0},
    },
    // -lh1- positions: the length of code 0, then the codes at which the
    // length grows by one.
    {3, 1, 4, 12, 24, 48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // -lh3- positions in blocks that carry no position lengths.
    {2, 1, 1, 3, 6, 13, 31, 78, 0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

// Per method index: the window bits, 0 for none.
constexpr uint8_t kWindowBits[kMethodCount] = {0, 12, 13, 13, 12, 13, 11, 12, 0, 0, 15, 16, 19};

}  // namespace

uint16_t MethodWindowBits(uint16_t index, uint16_t dictBits)
{
    return index < kMethodCount && kWindowBits[index] != 0 ? kWindowBits[index] : dictBits;
}

int32_t FixedTableEntry(int32_t table, int32_t i)
{
    const char* entries = reinterpret_cast<const char*>(&LzhInit) +
                          (table == 0 ? offsetof(LzhInitRecord, fixedTable0) : offsetof(LzhInitRecord, fixedTable1));
    int32_t value;
    memcpy(&value, entries + 4 * i, sizeof value);
    return value;
}
