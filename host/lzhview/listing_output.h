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

// Writes the members in `format`; `rawNames` prints names as the filter's
// bytes (the table and TSV; JSON always carries both forms).  The table's
// total line says so when the listing did not reach the section's end.
// With `details` (list -v), each row also shows its method, packed size,
// ratio, CRC-16, header level and originating system by name; a row
// without details shows "-" there.  `bare` (-q) leaves out the table's
// heading and total line.
void WriteListing(FILE* out, const std::vector<Member>& members, const std::vector<Column>& columns,
                  ListFormat format, bool rawNames, bool complete, const ArchiveDetails* details, bool bare = false);

// With --json, an archive that cannot be listed still gives one document:
// {"error": MESSAGE, "status": STATUS, "members": [the rows listed before
// the failure, as in the listing]}.
void WriteJsonFailure(FILE* out, const std::string& message, int status, const std::vector<Member>& members,
                      const ArchiveDetails* details);

// A JSON string: quotes, backslashes and control bytes escaped; the text is
// UTF-8 already (decoded names escape every undecodable byte).
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace lzhview

#endif
