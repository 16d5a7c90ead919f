// The member listing and its location table.
#ifndef VU_DOV_CATALOGUE_LISTING_H
#define VU_DOV_CATALOGUE_LISTING_H

#include <stdint.h>

#include "../interface/instance.h"

// A location-table entry for a row that no pass of the listing recorded
// (a restored save record skipped it): such a row cannot be extracted.
enum : uint32_t { kLocEntryUnknown = 0xFFFFFFFFu };

void PutReadInfo(LzhHeader* hdr, LzhInstance* inst);
void HandleVarField(const char* text, uint32_t length, LzhInstance* inst);
int32_t AddLocEntry(uint32_t headerOffset, LzhInstance* inst);

// True when the last character of `name`, read as the listing reads a
// text field, is a backslash; a 0x5C that is the second byte of a
// two-byte character does not count.  A directory entry's name ends so.
bool EndsInBackslash(const char* name);

#endif
