// The member listing and its location table.
#ifndef VU_DOV_CATALOGUE_LISTING_H
#define VU_DOV_CATALOGUE_LISTING_H

#include <stdint.h>

#include "../host_link/host_link.h"
#include "listing_state.h"
#include "lzh_header.h"

// A location-table entry for a row that no pass of the listing recorded
// (a restored save record skipped it): such a row cannot be extracted.
enum : uint32_t { kLocEntryUnknown = 0xFFFFFFFFu };

// How a walk of the rows stopped: a row break answered to pause, the end
// of the archive, or a failure (a header that cannot be read, or a full
// location table).
enum ListingOutcome {
    kListingPaused,
    kListingEnded,
    kListingFailed,
};

// Emits the four fields of a member's row (name, size, date-time, system).
void PutReadInfo(const LzhHeader* hdr, const HostLink* link);
// Emits one text field as character values; nothing for one above 256 bytes.
void HandleVarField(const char* text, uint32_t length, const HostLink* link);
// Records the header offset of row rowCount and counts the row: 0, or 1
// when the location table cannot grow.
int32_t AddLocEntry(uint32_t headerOffset, ListingState* listing);

// Walks the archive from resumePos, a row and a row break per member, each
// header read into `hdr` through the link's I/O buffer (locked by the
// caller).  The call that ends the walk is left to EndRows, made once the
// caller has unlocked.
ListingOutcome ReadRows(VwStream* stream, HostLink* link, ListingState* listing, LzhHeader* hdr);
// The last call of a walk that stopped with `outcome`: the end of the
// section, RtnAbort after a failure, nothing after a pause.  What the
// entry point returns: 0, or 1 after a failure.
int32_t EndRows(const HostLink* link, ListingOutcome outcome);

#endif
