// The window and the output of the member being extracted.
#ifndef VU_DOV_EXTRACT_MEMBER_WINDOW_H
#define VU_DOV_EXTRACT_MEMBER_WINDOW_H

#include <stdint.h>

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
    // Set when the packed data break the limits of their format; decoding
    // of the member stops.
    uint16_t damaged;

    uint16_t pendingCount;     // stored copy: bytes waiting for the output
    uint16_t chunkSize;
    uint16_t eofFlag;
    // CRC-16 of the bytes the output has accepted for the current member.
    uint16_t outputCrc;
};

#endif
