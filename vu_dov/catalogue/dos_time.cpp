// UNIX time to DOS date-time.  The calendar fields are those of UTC: no
// time zone and no daylight-saving rule.  DOS dates start in 1980, so an
// earlier time keeps its time of day but gets the date 1980-01-01.
#include "dos_time.h"

namespace {

constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kDaysTo1980 = 3652;   // 1970-01-01 to 1980-01-01

// Month lengths of a normal year, then of a leap year.
constexpr uint16_t kMonthDays[24] = {
    31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
    31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
};

// Gregorian rule: 2000 is a leap year, 2100 is not.
bool IsLeapYear(uint32_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The DOS date word of the day `days` after 1980-01-01.  A 32-bit time
// reaches 2106 at most, so the year always fits its 7 bits.
uint32_t DosDateOfDay(uint32_t days)
{
    uint32_t year = kDosEpochYear;
    while (days >= (IsLeapYear(year) ? 366u : 365u)) {
        days -= IsLeapYear(year) ? 366u : 365u;
        year += 1;
    }
    const uint16_t* lengths = kMonthDays + (IsLeapYear(year) ? 12 : 0);
    uint32_t month = 0;
    while (month <= 11 && days >= lengths[month]) {
        days -= lengths[month];
        month += 1;
    }
    return DosDate(year, month + 1, days + 1);
}

}  // namespace

void SecToDateTime(uint32_t seconds, uint32_t* result)
{
    uint32_t days = seconds / kSecondsPerDay;
    uint32_t rest = seconds - days * kSecondsPerDay;
    uint32_t minutes = rest / 60;
    uint32_t second = rest - minutes * 60;
    uint32_t hour = minutes / 60;
    uint32_t minute = minutes - hour * 60;

    days = days > kDaysTo1980 - 1 ? days - kDaysTo1980 : 0;
    uint32_t date = DosDateOfDay(days);
    *result = date << 16 | DosTime(hour, minute, second);
}
