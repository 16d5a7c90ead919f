// The method table: for every method index (decoders/lzh_init.h, which
// also names each method and its window), the one place that says how a
// member of it is extracted.
#ifndef VU_DOV_EXTRACT_METHOD_TABLE_H
#define VU_DOV_EXTRACT_METHOD_TABLE_H

#include <stdint.h>

#include "../decoders/lzh_init.h"
#include "extract_parts.h"

// A method's start routine: once per member, before its first code, with
// the member's window (its ring as the method starts it) and dictBits.
typedef void (*MethodStart)(const DecoderParts& parts, uint8_t* window, uint16_t dictBits);

// A method's window loop: decodes the member's codes until its size is
// reached or its data are refused (the fault recorded); false when a window
// write or a progress answer ended the member.
typedef bool (*MethodWindowLoop)(const ExtractParts& x, uint32_t lengthOffset, uint32_t* written);

struct MethodRecord {
    bool stored;                   // the packed bytes are the member itself
    uint16_t lengthOffset;         // a match code less this is the match's length
    MethodStart start;             // null for stored methods and the empty slot
    MethodWindowLoop windowLoop;   // null for stored methods and the empty slot
};

extern const MethodRecord kMethodTable[kMethodCount];

#endif
