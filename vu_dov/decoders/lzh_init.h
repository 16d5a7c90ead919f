// LzhInit: the method names and the two fixed position-length tables, one
// exported record of 178 bytes with no gaps.  Its content never changes,
// so it is initialised statically and only ever read.
#ifndef VU_DOV_DECODERS_LZH_INIT_H
#define VU_DOV_DECODERS_LZH_INIT_H

#include <stdint.h>

enum {
    kMethodSlots = 10,
    kMethodNameBytes = 5,
    kFixedTableEntries = 16,
};

struct __attribute__((packed)) LzhInitRecord {
    char methodTable[kMethodSlots][kMethodNameBytes];   // bytes 0-49
    int32_t fixedTable0[kFixedTableEntries];            // bytes 50-113
    int32_t fixedTable1[kFixedTableEntries];            // bytes 114-177
};

static_assert(sizeof(LzhInitRecord) == 178, "LzhInit is 178 bytes");

extern "C" const LzhInitRecord LzhInit;

// The i-th integer of fixed position-length table `table` (0 or 1); the
// record is packed, so the integers are read bytewise.
int32_t FixedTableEntry(int32_t table, int32_t i);

#endif
