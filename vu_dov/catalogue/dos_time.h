// UNIX time (seconds since 1970-01-01 UTC) to a DOS date-time.
#ifndef VU_DOV_CATALOGUE_DOS_TIME_H
#define VU_DOV_CATALOGUE_DOS_TIME_H

#include <stdint.h>

// DOS dates count years from 1980.
constexpr uint32_t kDosEpochYear = 1980;

// The DOS date word of a calendar day (year 1980-2107, month 1-12) and
// the DOS time word of a time of day (seconds kept in 2-second units).
constexpr uint32_t DosDate(uint32_t year, uint32_t month, uint32_t day)
{
    return (year - kDosEpochYear) << 9 | month << 5 | day;
}

constexpr uint32_t DosTime(uint32_t hour, uint32_t minute, uint32_t second)
{
    return hour << 11 | minute << 5 | second / 2;
}

// Returns nothing: writes the DOS date (high 16 bits) and DOS time (low 16
// bits) of the UTC calendar time `seconds`; times before 1980 get the date
// 1980-01-01.
void SecToDateTime(uint32_t seconds, uint32_t* result);

#endif
