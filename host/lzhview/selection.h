// Which rows a command line selects: by number, name, wildcard pattern
// or directory, less what --exclude leaves out, in archive order.
#ifndef LZHVIEW_SELECTION_H
#define LZHVIEW_SELECTION_H

#include <stdint.h>

#include <string>
#include <vector>

#include "commands.h"

namespace lzhview {

// The rows the patterns and row numbers (--row) select and the excluded
// ones do not, in archive order, each once; all rows but the excluded when
// there is neither.  A pattern that is the exact name of a member is taken
// literally; a link (`name|target`, from `details`) is also selected by
// its own name.  `unmatched` receives the patterns that select nothing
// (an exclusion that leaves out nothing is no fault); a row number past
// the last row selects nothing.
std::vector<uint32_t> SelectRows(const std::vector<Member>& members, const ArchiveDetails* details,
                                 const std::vector<std::string>& patterns, const std::vector<uint32_t>& rowNumbers,
                                 const std::vector<std::string>& excludes, std::vector<std::string>& unmatched);

// Whether a name that is no row (a directory entry) is selected by the
// command line's patterns and not excluded.
bool NameSelected(const Options& o, const CharValues& name);

// The patterns of a command line (the operands after ARCHIVE), the rows
// they select, and a message for each that selects nothing.
std::vector<uint32_t> SelectedRows(const Options& o, const OpenArchive& a, bool& allFound);

// Opens and lists the archive of a command that works on the rows it
// selects (`command` names it in the usage error), and selects them.
// False when the command ends here with `status`: a usage error, or an
// archive that could not be opened or listed at all.  A listing that
// ended part-way goes on with the rows it gave, and `status` keeps what it
// is to end with.
bool OpenAndSelect(const Options& o, const char* command, OpenArchive& a, int& status, std::vector<uint32_t>& rows,
                   bool& allFound);

}  // namespace lzhview

#endif
