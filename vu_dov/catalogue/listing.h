// The member listing and its location table.
#ifndef VU_DOV_CATALOGUE_LISTING_H
#define VU_DOV_CATALOGUE_LISTING_H

#include <stdint.h>

#include "../interface/instance.h"

// A location-table entry for a row that no pass of the listing recorded
// (a restored save record skipped it): such a row cannot be extracted.
enum : uint32_t { kLocEntryUnknown = 0xFFFFFFFFu };

// Emits the four fields of a member's row (name, size, date-time, system).
void PutReadInfo(LzhHeader* hdr, LzhInstance* inst);
// Emits one text field as character values; nothing for one above 256 bytes.
void HandleVarField(const char* text, uint32_t length, LzhInstance* inst);
// Records the header offset of row rowCount and counts the row: 0, or 1
// when the location table cannot grow.
int32_t AddLocEntry(uint32_t headerOffset, LzhInstance* inst);


#endif
