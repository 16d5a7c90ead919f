// LzhInit: the method names and the two fixed position-length tables, one
// exported record of 178 bytes with no gaps.  Its content never changes,
// so it is initialised statically and only ever read.
//
// Beside it, the method indexes that every layer names a method by, with
// each method's name and window.
#ifndef VU_DOV_DECODERS_LZH_INIT_H
#define VU_DOV_DECODERS_LZH_INIT_H

#include <stdint.h>

#include "../host_link/host_link.h"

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

VW_EXPORT const LzhInitRecord LzhInit;

// The i-th integer of fixed position-length table `table` (0 or 1); the
// record is packed, so the integers are read bytewise.
int32_t FixedTableEntry(int32_t table, int32_t i);

// The method indexes.  The first ten follow the ten slots of LzhInit's
// method table, slot for slot (the empty tenth slot included), so a method
// index is the same in both; the methods that LzhInit does not name follow
// them.
enum MethodIndex {
    kMethodLh0 = 0,
    kMethodLh1 = 1,
    kMethodLh2 = 2,
    kMethodLh3 = 3,
    kMethodLh4 = 4,
    kMethodLh5 = 5,
    kMethodLzs = 6,
    kMethodLz5 = 7,
    kMethodLz4 = 8,
    kMethodEmptySlot = 9,   // LzhInit's tenth slot: no method
    kMethodLh6 = 10,
    kMethodLh7 = 11,
    kMethodLhx = 12,
    kMethodCount,
};

static_assert(kMethodEmptySlot + 1 == kMethodSlots, "LzhInit's slots come first");

// The name of every method index ("-lh5-"); the empty slot's is all zeros.
// The one list of the methods the filter reads: the extraction finds a
// member's method here, and a host that says why a member was refused
// reads it too.
inline constexpr char kMethodNames[kMethodCount][kMethodNameBytes + 1] = {
    "-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lzs-", "-lz5-", "-lz4-", "",
    "-lh6-", "-lh7-", "-lhx-",
};

// dictBits for a member of method `index`: the bits of its window (2^bits
// bytes), or `dictBits` as it is for an index without a window (the stored
// methods, the empty slot, an index past the table).
uint16_t MethodWindowBits(uint16_t index, uint16_t dictBits);

#endif
