// The window and the output of the member being extracted.
#ifndef VU_DOV_EXTRACT_MEMBER_WINDOW_H
#define VU_DOV_EXTRACT_MEMBER_WINDOW_H

#include <stdint.h>

// Why a member did not come out whole: the first fault of its extraction.
// The result word and errorFlag follow from it.
enum MemberFault : uint8_t {
    kFaultNone = 0,
    kFaultCut,               // the packed data end before the member's size
    kFaultPastPackedData,    // a code needs bits past the member's packed size
    kFaultRefusedTable,      // a block's code table breaks its format's limits
    kFaultRefusedCode,       // a code that its table or alphabet does not hold
    kFaultReadFault,         // a read of the archive failed
    kFaultWindowAllocation,  // the member's window could not be had
    kFaultCrcMismatch,       // the bytes came out, but not the CRC-16 of the header
    kFaultStoppedByHost,     // the progress routine asked to stop
    kFaultOutputShort,       // the output took fewer bytes than offered
    kFaultHeader,            // the header could not be read again, or names no method
    kFaultNotListed,         // no listed row of that number
};

struct MemberWindow {
    // The decoding buffer: the window's history (dictSize bytes, at first
    // the ring as the method starts it), then room for output, then slack.
    uint8_t* window;
    // Where index 0 of the current window lies in it (windowPos counts
    // from there), and the end of the room.
    uint8_t* windowStart;
    uint8_t* windowRoomEnd;
    uint16_t dictBits;
    uint32_t dictSize;         // up to 524288 (-lhx-)
    uint32_t windowPos;        // below dictSize between codes
    uint32_t decodedCount;
    // The first fault of the current member (MemberFault); decoding stops
    // at it.
    uint8_t fault;

    uint16_t pendingCount;     // stored copy: bytes waiting for the output
    uint16_t chunkSize;
    uint16_t eofFlag;
    // CRC-16 of the bytes the output has accepted for the current member.
    uint16_t outputCrc;
};

// Records `fault` as the member's unless an earlier one was recorded.
inline void record_fault(MemberWindow* member, MemberFault fault)
{
    if (member->fault == kFaultNone)
        member->fault = fault;
}

#endif
