// The member listing: one row per member (name, size, date-time, system),
// a row break after each, the end of the section after the last.  The walk
// is resumable: between calls its only state is resumePos (the header to
// look at next) and rowCount, exactly the save record.  The location table
// keeps the header offset of every row for the extraction.
#include "listing.h"

#include <stdlib.h>
#include <string.h>

#include "../interface/buffers.h"
#include "../interface/exports.h"
#include "../interface/output_routines.h"
#include "dos_time.h"
#include "header_reader.h"
#include "name_text.h"

namespace {

enum {
    kTextFieldMaxBytes = 256,
    kCodeEndOfField = 13,
};

// Shown for a member whose DOS date and time are both 0: 1996-09-02
// 07:00:02.
constexpr uint32_t kZeroDateTimeShown = DosDate(1996, 9, 2) << 16 | DosTime(7, 0, 2);

// Makes room for entry `row`: doubles the table until it holds the row,
// 32768 entries at most.  False, with the table left as it was, when it
// cannot grow.
bool GrowLocTable(LzhInstance* inst, uint32_t row)
{
    uint32_t capacity = inst->listing.locCapacity;
    while (capacity <= row) {
        if (capacity >= kLocMaxEntries)
            return false;
        capacity = capacity != 0 ? capacity * 2 : static_cast<uint32_t>(kLocInitialEntries);
    }
    uint32_t* grown = static_cast<uint32_t*>(malloc(capacity * sizeof(uint32_t)));
    if (grown == nullptr)
        return false;
    if (inst->listing.locTable != nullptr)
        memcpy(grown, inst->listing.locTable, inst->listing.locFilled * sizeof(uint32_t));
    free(inst->listing.locTable);
    inst->listing.locTable = grown;
    inst->listing.locCapacity = static_cast<uint16_t>(capacity);
    return true;
}

int32_t Fail(LzhInstance* inst)
{
    UnLockBuffers(inst);
    SoCall1(inst, ZE_RTN_ABORT, 0);
    return ZE_READ_FAILED;
}

}  // namespace

// Emits one text field; a text above 256 bytes emits nothing at all.
void HandleVarField(const char* text, uint32_t length, LzhInstance* inst)
{
    if (length > kTextFieldMaxBytes)
        return;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    SoCall0(inst, ZE_RTN_TEXT_BEGIN);
    for (uint32_t at = 0; at < length;)
        SoCall1(inst, ZE_RTN_CHAR, NextCharacter(bytes, length, &at));
    SoCall1(inst, ZE_RTN_CODE, kCodeEndOfField);
}

// The four fields of a row, in the order of the section's columns.
void PutReadInfo(LzhHeader* hdr, LzhInstance* inst)
{
    HandleVarField(hdr->name, static_cast<uint32_t>(strlen(hdr->name)), inst);
    SoCall1(inst, ZE_RTN_VALUE, SoPointer(&hdr->originalSize));
    uint32_t dateTime = static_cast<uint32_t>(hdr->dosDate) << 16 | hdr->dosTime;
    if (dateTime == 0)
        dateTime = kZeroDateTimeShown;
    SoCall1(inst, ZE_RTN_VALUE, SoPointer(&dateTime));
    HandleVarField(hdr->osName, static_cast<uint32_t>(strlen(hdr->osName)), inst);
}

// Records the header offset of row rowCount.  A row below the high-water
// mark was recorded by an earlier pass and keeps its entry, unless a
// restored save record had skipped it (kLocEntryUnknown): then this pass
// is the first to see it.  0, or 1 when the table cannot grow.
int32_t AddLocEntry(uint32_t headerOffset, LzhInstance* inst)
{
    uint16_t row = inst->listing.rowCount;
    if (row < inst->listing.locFilled) {
        if (inst->listing.locTable[row] == kLocEntryUnknown)
            inst->listing.locTable[row] = headerOffset;
        inst->listing.rowCount = static_cast<uint16_t>(row + 1);
        return 0;
    }
    if (row >= inst->listing.locCapacity && !GrowLocTable(inst, row))
        return 1;
    for (uint32_t skipped = inst->listing.locFilled; skipped < row; ++skipped)
        inst->listing.locTable[skipped] = kLocEntryUnknown;
    inst->listing.locTable[row] = headerOffset;
    inst->listing.rowCount = static_cast<uint16_t>(row + 1);
    inst->listing.locFilled = inst->listing.rowCount;
    return 0;
}

// Walks the archive from resumePos: a row per member, a row break after
// each; a nonzero answer to the break pauses the walk.  0 at a pause or at
// the end of the section, 1 after a failure (reported by RtnAbort).  The
// seeks and tells go to `stream`, the header reads to `input`; the host
// hands the same archive stream to both.
VW_EXPORT int32_t VwStreamRead(VwStream* stream, LzhInstance* inst)
{
    inst->link.errorFlag = 0;
    LockBuffers(inst);
    inst->link.curPos = inst->listing.resumePos;
    VwBlockSeek(stream, static_cast<int32_t>(inst->link.curPos), kSeekFromStart);
    for (;;) {
        inst->listing.headerPos = inst->link.curPos;
        int32_t result = ReadLinkedHeader(&inst->hdr, &inst->link);
        if (result == kHeaderEndOfArchive) {
            UnLockBuffers(inst);
            SoCall2(inst, ZE_RTN_BREAK, ZE_BREAK_END_OF_SECTION, 0);
            return ZE_READ_OK;
        }
        if (result != kHeaderRead)
            return Fail(inst);
        // The next header must lie beyond this one, or the walk would
        // never end (a packed size that wraps the offset around).
        if (inst->hdr.nextPos <= inst->listing.headerPos) {
            inst->link.errorFlag = 1;
            return Fail(inst);
        }
        VwBlockSeek(stream, static_cast<int32_t>(inst->hdr.nextPos), kSeekFromStart);
        inst->link.curPos = VwBlockTell(stream);

        // Directory entries give no row, no table entry and no break.
        if (EndsInBackslash(inst->hdr.name))
            continue;
        PutReadInfo(&inst->hdr, inst);
        inst->listing.resumePos = inst->link.curPos;
        if (AddLocEntry(inst->listing.headerPos, inst) != 0)
            return Fail(inst);
        if (static_cast<int16_t>(SoCall2(inst, ZE_RTN_BREAK, ZE_BREAK_ROW, 0)) != 0)
            break;
    }
    UnLockBuffers(inst);
    return ZE_READ_OK;
}
