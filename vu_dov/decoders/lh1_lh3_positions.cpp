#include "lh1_lh3_positions.h"

#include "lzh_init.h"

// A fixed table's entry 0 is the length of code 0; the entries after it
// are the codes at which the length grows by one (then 0).
void FillFixedPositionLengths(int32_t table, int32_t codeCount, uint8_t* lengths)
{
    uint8_t length = static_cast<uint8_t>(FixedTableEntry(table, 0));
    int32_t cursor = 1;
    for (int32_t i = 0; i < codeCount; ++i) {
        while (cursor < kFixedTableEntries && FixedTableEntry(table, cursor) == i) {
            ++length;
            ++cursor;
        }
        lengths[i] = length;
    }
}

void ready_made(int32_t table, CodeTables* tables)
{
    FillFixedPositionLengths(table, tables->posCodeCount, tables->posLen);
}
