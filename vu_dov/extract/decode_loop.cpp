// The decoding of one compressed member: the window, the method's start
// routine and window loop from the method table, and the write of what
// the window holds at the end.
//
// Every method is LZ77 over a ring of dictSize bytes that starts filled
// with spaces.  A code 0-255 is a literal byte; a code from 256 up is a
// match of length code - 253 (code - 254 for -lzs-) whose bytes start d +
// 1 bytes behind the write position, d being the position that follows
// the code.  The output goes out a ring's worth (a window) at a time, and
// once more for the rest at the end.
//
// The ring is not kept as a ring: the decoding buffer holds the ring's
// start (its history) and then the windows decoded after it, one after
// the other, so that every match reads the dictSize bytes before the
// write position without a wrap, and may write a few bytes past its end
// into room not yet decoded.  When the room is used up, the last window
// goes back to the buffer's start as the history of the next.
#include <string.h>

#include "../decoders/lzh_init.h"
#include "../decoders/make_table.h"
#include "decode_loop.h"
#include "member_output.h"
#include "method_table.h"
#include "window_storage.h"

namespace {

enum { kSpace = 0x20 };

}  // namespace

void SetDictBits(MemberWindow* member, const LzhHeader* hdr)
{
    member->dictBits = MethodWindowBits(hdr->methodIndex, member->dictBits);
}

void StartMethod(const ExtractParts& x)
{
    const uint16_t index = x.hdr->methodIndex;
    if (index < kMethodCount && kMethodTable[index].start != nullptr)
        kMethodTable[index].start(x.decoder, x.member->window, x.member->dictBits);
    else
        RecordFault(x.member, kFaultHeader);
}

// Decodes the member in hdr from the input's position into the link's
// output stream.  The outcome is the member's fault: the host stopped the member, the output
// took fewer bytes than offered, the packed data was refused or a code
// needed bits past the packed data (the packed size, or a read that
// failed), or the member's window could not be had (nothing written then,
// and no progress call).  A failed read ahead of the last code the
// member needs changes nothing: the bytes are whole, and the CRC-16
// tells whether they are right.
void DecodeCompressed(const ExtractParts& x)
{
    MemberWindow* const member = x.member;
    SetDictBits(member, x.hdr);
    if (!LockWindow(member, member->dictBits)) {
        RecordFault(member, kFaultWindowAllocation);
        return;
    }
    x.decoder.bits->packedLeft = PackedDataSize(x.hdr);
    member->dictSize = 1u << member->dictBits;
    memset(member->window, kSpace, member->dictSize);
    member->windowStart = member->window + member->dictSize;
    x.decoder.bits->readFault = 0;
    x.decoder.tables->tableRefused = 0;
    ResetTableCodes(x.decoder.tables);
    StartMethod(x);

    member->decodedCount = 0;
    member->windowPos = 0;
    uint32_t written = 0;
    if (member->fault == kFaultNone) {
        const MethodRecord* method = &kMethodTable[x.hdr->methodIndex];
        if (!method->windowLoop(x, method->lengthOffset, &written))
            return;
    }

    if (member->windowPos != 0) {
        x.link->curPos = VwBlockTell(x.link->input);
        if (!WriteOutput(x.link, member, member->windowStart, member->windowPos))
            return;
    }
    ReportDone(x.link);
}
