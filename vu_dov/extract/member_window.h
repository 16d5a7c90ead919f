// The window and the output of the member being extracted, and the
// decoding buffers the window lies in.
#ifndef VU_DOV_EXTRACT_MEMBER_WINDOW_H
#define VU_DOV_EXTRACT_MEMBER_WINDOW_H

#include <stdint.h>

// The decoding buffers, by the windows they serve: a window's history and
// room for output fill the buffer's first bytes, slack for the matches'
// overrun follows.  Each size is a power of two of at least twice the
// window, so that the room holds whole windows.
enum : uint32_t {
    kDecodeSlackBytes = 32,
    kShortDecodeBytes = 65536,     // windows up to 8192 bytes
    kLargeDecodeBytes = 131072,    // -lh6-, -lh7-
    kWidestDecodeBytes = 1048576,  // -lhx-
};

// Why a member did not come out whole: the first fault of its extraction.
// The result word the host sees follows from it.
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
    kFaultWriteFailed,       // the output reported that a write failed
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
    // The first fault of the current member; decoding stops at it.
    MemberFault fault;

    uint16_t pendingCount;     // stored copy: bytes waiting for the output
    uint16_t chunkSize;
    // CRC-16 of the bytes the output has accepted for the current member.
    uint16_t outputCrc;

    // The decoding buffers of the windows up to 8 KiB, of -lh6- and -lh7-,
    // and of -lhx- (see window_storage.h): each allocated when the
    // instance first decodes such a member, released at close; null until
    // then.
    void* shortWindowHandle;
    void* largeWindowHandle;
    void* widestWindowHandle;
};

// Records `fault` as the member's unless an earlier one was recorded.
inline void RecordFault(MemberWindow* member, MemberFault fault)
{
    if (member->fault == kFaultNone)
        member->fault = fault;
}

#endif
