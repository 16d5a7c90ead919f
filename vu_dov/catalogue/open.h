// Opening an archive and finding the first header of a self-extracting
// file.
#ifndef VU_DOV_CATALOGUE_OPEN_H
#define VU_DOV_CATALOGUE_OPEN_H

#include <stdint.h>

#include "../host_link/host_link.h"
#include "listing_state.h"

// 1 when a header lies in the first 4096 bytes of the link's `input`, or,
// checked harder, further on up to 256 KiB (its offset, the size of the
// program before it, in sfxOffset), or 0.  Reads through the link's I/O
// buffer.
int32_t FindSfxHeader(HostLink* link, ListingState* listing);

// The start of an open on `input`: the link takes the stream.
void BeginOpen(HostLink* link, VwStream* input);
// A plain archive: the listing starts at offset 0.
void OpenPlainArchive(HostLink* link, ListingState* listing);
// A self-extracting file: the listing starts at the first header that
// FindSfxHeader finds (through the locked I/O buffer).  1, or 0 when it finds
// none.
int32_t OpenSfxArchive(HostLink* link, ListingState* listing);
// What an open that found its archive hands back in `openInfo` (the kind
// and the format name of `filterId`), and what the link keeps of it.
void FinishOpen(HostLink* link, ListingState* listing, VwOpenInfo* openInfo, uint16_t filterId);

#endif
