// UNIX time to DOS date-time: the table of known values, and every day of
// the 32-bit range against the proleptic Gregorian calendar of <chrono>.
#include <chrono>

#include <gtest/gtest.h>

#include "vu_dov/catalogue/dos_time.h"

namespace {

// Presets the result to a marker, so a conversion that left the output or one of its halves
// unwritten would show as a mismatch.
uint32_t Convert(uint32_t seconds)
{
    uint32_t result = 0xDEADBEEF;
    SecToDateTime(seconds, &result);
    return result;
}

// The expected result as two halves: the date goes in the high 16 bits and the time in the low 16.
struct DateCase {
    uint32_t seconds;
    uint16_t dosDate;
    uint16_t dosTime;
};

TEST(SecToDateTime, KnownValues)
{
    const DateCase cases[] = {
        {0u, 0x0021, 0x0000},            // 1970-01-01 00:00:00 -> 1980-01-01
        {3600u, 0x0021, 0x0800},         // 1970-01-01 01:00:00 keeps its time of day
        {315532799u, 0x0021, 0xBF7D},    // 1979-12-31 23:59:59 -> 1980-01-01 23:59:58
        {315532800u, 0x0021, 0x0000},    // 1980-01-01 00:00:00
        {951782400u, 0x285D, 0x0000},    // 2000-02-29
        {951914096u, 0x2861, 0x645C},    // 2000-03-01 12:34:56
        {1078099199u, 0x305D, 0xBF7D},   // 2004-02-29 23:59:59
        {1234567890u, 0x3A4D, 0xBBEF},   // 2009-02-13 23:31:30
        {2147483648u, 0x7433, 0x19C4},   // 2038-01-19 03:14:08
        {4102444800u, 0xF021, 0x0000},   // 2100-01-01
        {4107456000u, 0xF05C, 0x0000},   // 2100-02-28
        {4107542399u, 0xF05C, 0xBF7D},   // 2100-02-28 23:59:59
        {4107542400u, 0xF061, 0x0000},   // 2100-03-01: 2100 is not a leap year
        {4133894400u, 0xF19F, 0x0000},   // 2100-12-31
        {4294967295u, 0xFC47, 0x3387},   // 2106-02-07 06:28:15 -> 06:28:14
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(Convert(c.seconds), static_cast<uint32_t>(c.dosDate) << 16 | c.dosTime)
            << c.seconds << " gave " << std::hex << Convert(c.seconds);
    }
}

// Packs years since 1980 from bit 9, the month from bit 5 and the day from bit 0: 2000-02-29 gives
// 20 << 9 | 2 << 5 | 29 = 0x285D. The day must not precede 1980, or the year field goes negative.
uint32_t ExpectedDosDate(std::chrono::sys_days day)
{
    std::chrono::year_month_day ymd{day};
    return static_cast<uint32_t>((static_cast<int>(ymd.year()) - 1980) << 9 |
                                 static_cast<unsigned>(ymd.month()) << 5 | static_cast<unsigned>(ymd.day()));
}

TEST(SecToDateTime, EveryDayIsItsUtcCalendarDate)
{
    using namespace std::chrono;
    const sys_days dosEpoch = sys_days{year{1980} / January / 1};
    const uint32_t lastDay = UINT32_MAX / 86400;
    for (uint32_t n = 0; n <= lastDay; ++n) {
        sys_days day{days{n}};
        // Days before 1980 take the date 1980-01-01, 0 << 9 | 1 << 5 | 1 = 0x0021, but keep their
        // time of day.
        uint32_t expectedDate = day < dosEpoch ? 0x0021 : ExpectedDosDate(day);
        // A time of day that moves through the hours, minutes and seconds.
        uint32_t secondOfDay = (n * 7919u) % 86400u;
        // The last day, 49710, is partial: its seconds end at 23295, so this tests the largest
        // input itself.
        if (n == lastDay)
            secondOfDay = UINT32_MAX % 86400;
        // Seconds are stored halved, so an odd one rounds down: 23295 is 06:28:15 and gives 6 <<
        // 11 | 28 << 5 | 7 = 0x3387.
        uint32_t expectedTime = secondOfDay / 3600 << 11 | secondOfDay / 60 % 60 << 5 | secondOfDay % 60 / 2;
        ASSERT_EQ(Convert(n * 86400u + secondOfDay), expectedDate << 16 | expectedTime) << "day " << n;
    }
}

}  // namespace
