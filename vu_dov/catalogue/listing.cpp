// The member listing: one row per member (name, size, date-time, system),
// a row break after each, the end of the section after the last.  The walk
// is resumable: between calls its only state is resumePos (the header to
// look at next) and rowCount, exactly the save record.  The location table
// keeps the header offset of every row for the extraction.
#include "listing.h"

#include <stdlib.h>
#include <string.h>

#include "../host_link/output_routines.h"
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

static_assert(kLocMaxEntries <= 0xFFFF, "the table's capacity and rows are counted in 16 bits");

// Makes room for entry `row`: doubles the table until it holds the row,
// 32768 entries at most.  False, with the table left as it was, when it
// cannot grow.
bool GrowLocTable(ListingState* listing, uint32_t row)
{
    uint32_t capacity = listing->locCapacity;
    while (capacity <= row) {
        if (capacity >= kLocMaxEntries)
            return false;
        capacity = capacity != 0 ? capacity * 2 : static_cast<uint32_t>(kLocInitialEntries);
    }
    uint32_t* grown = static_cast<uint32_t*>(malloc(capacity * sizeof(uint32_t)));
    if (grown == nullptr)
        return false;
    if (listing->locTable != nullptr)
        memcpy(grown, listing->locTable, listing->locFilled * sizeof(uint32_t));
    free(listing->locTable);
    listing->locTable = grown;
    listing->locCapacity = static_cast<uint16_t>(capacity);
    return true;
}

}  // namespace

// Emits one text field; a text above 256 bytes emits nothing at all.
void HandleVarField(const char* text, uint32_t length, const HostLink* link)
{
    if (length > kTextFieldMaxBytes)
        return;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    SoCall0(link, ZE_RTN_TEXT_BEGIN);
    for (uint32_t at = 0; at < length;)
        SoCall1(link, ZE_RTN_CHAR, NextCharacter(bytes, length, &at));
    SoCall1(link, ZE_RTN_CODE, kCodeEndOfField);
}

// The four fields of a row, in the order of the section's columns.
void PutReadInfo(const LzhHeader* hdr, const HostLink* link)
{
    HandleVarField(hdr->name, static_cast<uint32_t>(strlen(hdr->name)), link);
    SoCall1(link, ZE_RTN_VALUE, SoPointer(&hdr->originalSize));
    uint32_t dateTime = static_cast<uint32_t>(hdr->dosDate) << 16 | hdr->dosTime;
    if (dateTime == 0)
        dateTime = kZeroDateTimeShown;
    SoCall1(link, ZE_RTN_VALUE, SoPointer(&dateTime));
    HandleVarField(hdr->osName, static_cast<uint32_t>(strlen(hdr->osName)), link);
}

// Records the header offset of row rowCount.  A row below the high-water
// mark was recorded by an earlier pass and keeps its entry, unless a
// restored save record had skipped it (kLocEntryUnknown): then this pass
// is the first to see it.  0, or 1 when the table cannot grow.
int32_t AddLocEntry(uint32_t headerOffset, ListingState* listing)
{
    uint16_t row = listing->rowCount;
    if (row < listing->locFilled) {
        if (listing->locTable[row] == kLocEntryUnknown)
            listing->locTable[row] = headerOffset;
        listing->rowCount = static_cast<uint16_t>(row + 1);
        return 0;
    }
    if (row >= listing->locCapacity && !GrowLocTable(listing, row))
        return 1;
    for (uint32_t skipped = listing->locFilled; skipped < row; ++skipped)
        listing->locTable[skipped] = kLocEntryUnknown;
    listing->locTable[row] = headerOffset;
    listing->rowCount = static_cast<uint16_t>(row + 1);
    listing->locFilled = listing->rowCount;
    return 0;
}

// Walks the archive from resumePos: a row per member, a row break after
// each; a nonzero answer to the break pauses the walk.  The seeks and
// tells go to `stream`, the header reads to the link's `input`; the host
// hands the same archive stream to both.
ListingOutcome ReadRows(VwStream* stream, HostLink* link, ListingState* listing, LzhHeader* hdr)
{
    link->curPos = listing->resumePos;
    VwBlockSeek(stream, static_cast<int32_t>(link->curPos), kSeekFromStart);
    for (;;) {
        listing->headerPos = link->curPos;
        int32_t result = ReadLinkedHeader(hdr, link);
        if (result == kHeaderEndOfArchive)
            return kListingEnded;
        if (result != kHeaderRead)
            return kListingFailed;
        // The next header must lie beyond this one, or the walk would
        // never end (a packed size that wraps the offset around).
        if (hdr->nextPos <= listing->headerPos)
            return kListingFailed;
        VwBlockSeek(stream, static_cast<int32_t>(hdr->nextPos), kSeekFromStart);
        link->curPos = VwBlockTell(stream);

        // Directory entries give no row, no table entry and no break.
        if (EndsInBackslash(hdr->name))
            continue;
        PutReadInfo(hdr, link);
        listing->resumePos = link->curPos;
        if (AddLocEntry(listing->headerPos, listing) != 0)
            return kListingFailed;
        if (static_cast<int16_t>(SoCall2(link, ZE_RTN_BREAK, ZE_BREAK_ROW, 0)) != 0)
            return kListingPaused;
    }
}

int32_t EndRows(const HostLink* link, ListingOutcome outcome)
{
    switch (outcome) {
    case kListingEnded:
        SoCall2(link, ZE_RTN_BREAK, ZE_BREAK_END_OF_SECTION, 0);
        return ZE_READ_OK;
    case kListingFailed:
        SoCall1(link, ZE_RTN_ABORT, 0);
        return ZE_READ_FAILED;
    case kListingPaused:
        break;
    }
    return ZE_READ_OK;
}
