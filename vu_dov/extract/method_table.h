// The method table: for every method index, the one place that says what
// the method is and how a member of it is extracted.
//
// The first ten rows follow the ten slots of LzhInit's method table, slot
// for slot (the empty tenth slot included), so a method index is the
// same in both; the methods that LzhInit does not name follow them.
#ifndef VU_DOV_EXTRACT_METHOD_TABLE_H
#define VU_DOV_EXTRACT_METHOD_TABLE_H

#include <stdint.h>

#include "../interface/instance.h"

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

// A method's start routine: once per member, before its first code.
typedef void (*MethodStart)(LzhInstance* inst);

// A method's window loop: decodes the member's codes until its size is
// reached or its data are refused (the fault recorded); false when a window
// write or a progress answer ended the member.
typedef bool (*MethodWindowLoop)(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written);

struct MethodRecord {
    char name[6];                  // "-lh5-"; the empty slot's is all zeros
    bool stored;                   // the packed bytes are the member itself
    uint8_t windowBits;            // dictBits: a window of 2^windowBits bytes; 0 none
    uint16_t lengthOffset;         // a match code less this is the match's length
    MethodStart start;             // null for stored methods and the empty slot
    MethodWindowLoop windowLoop;   // null for stored methods and the empty slot
};

extern const MethodRecord kMethodTable[kMethodCount];

#endif
