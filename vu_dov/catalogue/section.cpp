// The section description: one "Archive Section" laid out as a table of
// four columns (name, size, modified, type), announced through output
// routines.  It reads nothing from the archive and touches no buffer.
#include "section.h"

#include "../host_link/output_routines.h"

namespace {

// Julian day number of 1980-01-01, the day DOS dates count from.
constexpr uint32_t kDosDateBase = 2444240;
constexpr uint32_t kSettingDateBase = 84;
constexpr uint32_t kSettingColumn = 79;
constexpr uint32_t kSectionKindArchive = 5;

struct Column {
    uint32_t width;
    uint32_t labelId;
    uint32_t format[3];
};

constexpr Column kColumns[] = {
    {25, 0x10113, {0x00000000, 0x04000000, 0x0001000C}},   // member name (text)
    {10, 0x10114, {0x00000000, 0x10000008, 0x00020001}},   // size (value)
    {18, 0x10115, {0x00094688, 0x142B4100, 0x00010001}},   // modified (DOS date-time)
    {10, 0x1011F, {0x00090000, 0x00000000, 0x0002000C}},   // originating system (text)
};

const char kSectionName[] = "Archive Section";

}  // namespace

void DescribeSection(const HostLink* link)
{
    SoCall3(link, ZE_RTN_SECTION_KIND, kSectionKindArchive, 0, 0);
    SoCall1(link, ZE_RTN_SECTION_NAME, SoPointer(kSectionName));
    SoCall1(link, ZE_RTN_SECTION_PARAM, link->openInfoWord);
    SoCall4(link, ZE_RTN_SETTING, kSettingDateBase, kDosDateBase, 0, 0);
    SoCall0(link, ZE_RTN_COLUMNS_BEGIN);
    for (const Column& column : kColumns) {
        SoCall3(link, ZE_RTN_COLUMN, column.width, column.labelId, 5);
        SoCall3(link, ZE_RTN_COLUMN_FORMAT, column.format[0], column.format[1], column.format[2]);
        SoCall4(link, ZE_RTN_SETTING, kSettingColumn, 2, 0, 0);
    }
    SoCall0(link, ZE_RTN_COLUMNS_END);
}
