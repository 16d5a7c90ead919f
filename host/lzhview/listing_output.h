// The listing as people and scripts read it: a table, tab-separated rows,
// or a JSON array.
#ifndef LZHVIEW_LISTING_OUTPUT_H
#define LZHVIEW_LISTING_OUTPUT_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <string_view>
#include <vector>

#include "filter_session.h"
#include "member_details.h"

namespace lzhview {

enum class ListFormat { Table, Tsv, Json };

// Appends "YYYY-MM-DD HH:MM:SS" from a DOS date-time (date in the high 16 bits:
// years from 1980 << 9 | month << 5 | day; time in the low 16 bits:
// hour << 11 | minute << 5 | seconds / 2).  Fields are shown as stored,
// also when they name no real day.
void AppendDosDateTime(std::string& out, uint32_t dateTime);

// One line of a listing: a row of the filter, or a directory entry, which
// the filter lists no row for (its name, size, DOS date-time and system
// then come from its header, read by the filter's header reader).
struct Listed {
    const Member* member = nullptr;
    bool isRow = true;
    const MemberDetails* details = nullptr;   // null when the row has none
};

// How a listing is written.
struct ListingStyle {
    ListFormat format = ListFormat::Table;
    bool rawNames = false;   // names as the filter's bytes (the table and TSV; JSON carries both)
    bool verbose = false;    // list -v: the fields of the headers beyond the filter's columns
    bool bare = false;       // -q: the table without its heading and total line
    bool utc = false;        // a header's UNIX time in UTC, not local time
};

// Writes the listing.  Directories are marked, and links (`name|target`)
// too; a row's time is its header's UNIX time in local time (UTC with
// `utc`) where it has one, else the DOS date-time.  The table's total
// line says so when the listing did not reach the section's end.  With
// `verbose` (list -v), each line also shows its method, packed size,
// ratio, CRC-16, header level, originating system by name, mode and
// owner, and a link as `name -> target`; a row without details shows "-"
// there.
void WriteListing(FILE* out, const std::vector<Listed>& entries, const std::vector<Column>& columns,
                  const ListingStyle& style, bool complete);

// With --json, an archive that cannot be listed still gives one document:
// {"error": MESSAGE, "status": STATUS, "members": [the rows listed before
// the failure, as in the listing]}.
void WriteJsonFailure(FILE* out, const std::string& message, int status, const std::vector<Listed>& entries,
                      const ListingStyle& style);

// A JSON string: quotes, backslashes and control bytes escaped; the text is
// UTF-8 already (decoded names escape every undecodable byte).
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace lzhview

#endif
