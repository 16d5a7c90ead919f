// The listing state of an open archive: where the archive starts, where
// the next row is read, and the location table of the rows listed so far.
#ifndef VU_DOV_CATALOGUE_LISTING_STATE_H
#define VU_DOV_CATALOGUE_LISTING_STATE_H

#include <stdint.h>

// The location table's entries when an archive is opened, and the most it
// grows to (by doubling).
enum {
    kLocInitialEntries = 64,
    kLocMaxEntries = 32768,
};

struct ListingState {
    // Listing position: exactly the save record.
    uint32_t resumePos;
    uint16_t rowCount;

    uint32_t* locTable;        // header offset per listed row
    uint16_t locCapacity;
    uint16_t locFilled;

    uint32_t sfxOffset;        // offset of the first header
    uint32_t headerPos;        // offset of the header last read
};

#endif
