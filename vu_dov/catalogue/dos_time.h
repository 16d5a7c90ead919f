// UNIX time (seconds since 1970-01-01 UTC) to a DOS date-time.
#ifndef VU_DOV_CATALOGUE_DOS_TIME_H
#define VU_DOV_CATALOGUE_DOS_TIME_H

#include <stdint.h>

// Writes the DOS date (high 16 bits) and DOS time (low 16 bits) of the UTC
// calendar time `seconds`; times before 1980 get the date 1980-01-01.
void SecToDateTime(uint32_t seconds, uint32_t* result);

#endif
