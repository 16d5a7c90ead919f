/*
 * Hands full windows to the output and keeps the bytes just written in place as history for later
 * matches. CopyMatchSlowly calls FlushWindow whenever its position reaches dictSize, and a flush
 * moves windowStart, so an address computed before one is stale after it.
 */
#include "window_writes.h"

#include <stddef.h>
#include <string.h>

#include "member_output.h"

bool CopyMatchSlowly(const ExtractParts& x, uint32_t* pos, uint32_t distance, uint32_t length, uint32_t* written)
{
    MemberWindow* const member = x.member;
    for (uint32_t i = 0; i < length; ++i) {
        // Taken anew for every byte, since a flush moves windowStart; a distance larger than *pos
        // reaches back into the history before it.
        uint8_t* const to = member->windowStart + *pos;
        *to = *(to - distance);
        if (++*pos == member->dictSize) {
            if (!FlushWindow(x, written))
                return false;
            *pos = 0;
        }
    }
    return true;
}

// The window just written becomes the history of the next; when the room
// holds no further window, it goes back to the buffer's start.
bool FlushWindow(const ExtractParts& x, uint32_t* written)
{
    MemberWindow* const member = x.member;
    x.link->curPos = VwBlockTell(x.link->input);
    if (!WriteOutput(x.link, member, member->windowStart, member->dictSize))
        return false;
    member->windowPos = 0;
    // The next window needs dictSize bytes behind the current one. With dictSize 8192 and 12000
    // bytes left from windowStart, 12000 < 16384, so the history moves to the buffer's start and
    // the next window begins at offset 8192.
    if (member->windowRoomEnd - member->windowStart < 2 * static_cast<ptrdiff_t>(member->dictSize)) {
        memmove(member->window, member->windowStart, member->dictSize);
        member->windowStart = member->window;
    }
    member->windowStart += member->dictSize;
    *written += member->dictSize;
    if (ReportProgress(x.link, x.hdr, *written)) {
        RecordFault(member, kFaultStoppedByHost);
        return false;
    }
    return true;
}

void RecordRefusal(MemberWindow* member, const BitReaderState* bits, const CodeTables* tables, bool pastEnd)
{
    if (pastEnd && bits->readFault == kPackedReadFailed)
        RecordFault(member, kFaultReadFault);
    else if (pastEnd)
        RecordFault(member, bits->readFault == kPackedInputEnded ? kFaultCut : kFaultPastPackedData);
    else
        RecordFault(member, tables->tableRefused != 0 ? kFaultRefusedTable : kFaultRefusedCode);
}
