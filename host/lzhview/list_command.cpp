// list: the rows, and the directory entries between them, as a table,
// TSV or JSON.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <deque>

#include "commands.h"
#include "listing_output.h"
#include "selection.h"

namespace lzhview {

namespace {

// The lines of a listing, and the fields of its directory entries.
struct Lines {
    std::vector<Listed> lines;
    std::deque<Member> entryFields;
};

// A directory entry as a line of the listing, its fields from its header.
void AddDirectoryEntry(Lines& out, const MemberDetails& d)
{
    Member& m = out.entryFields.emplace_back();
    m.name = d.name;
    m.hasName = true;
    m.size = d.originalSize;
    m.dateTime = d.dosDateTime;
    m.system = CharValuesOf(d.osName);
    out.lines.push_back(Listed{&m, false, &d});
}

// The selected rows and directory entries in archive order.  The headers
// are walked in order: a row's header places the row, a directory entry
// between rows lies where it stands.  Once a header matches no row (the
// details end there), the rest of the rows follow without entries.
void ListedLines(const Options& o, const OpenArchive& a, const std::vector<uint32_t>& rows, Lines& out)
{
    const std::vector<Member>& members = a.session.members();
    std::vector<bool> selected(members.size(), false);
    for (uint32_t row : rows)
        selected[row] = true;
    out.lines.reserve(rows.size());
    auto addRow = [&](uint32_t row) {
        if (selected[row])
            out.lines.push_back(Listed{&members[row], true, a.details.ForRow(row)});
    };
    uint32_t next = 0;
    bool inOrder = true;
    for (const MemberDetails& d : a.details.entries) {
        if (d.row >= 0 && inOrder) {
            for (; next <= static_cast<uint32_t>(d.row); ++next)
                addRow(next);
        } else if (d.IsDirectoryEntry() && inOrder) {
            if (NameSelected(o, d.name))
                AddDirectoryEntry(out, d);
        } else {
            inOrder = false;
        }
    }
    for (; next < members.size(); ++next)
        addRow(next);
}

}  // namespace

int RunList(const Options& o)
{
    ListingStyle style;
    style.format = o.format;
    style.rawNames = o.rawNames;
    style.verbose = o.verbose;
    style.bare = o.quiet;
    style.utc = o.utc;
    if (o.operands.empty()) {
        const char kNoArchive[] = "list takes an ARCHIVE, then the members (all when none is named)";
        if (o.format == ListFormat::Json)
            WriteJsonFailure(stdout, kNoArchive, kArchiveFailed, {}, style);
        return Usage(kNoArchive);
    }
    OpenArchive a;
    int status = OpenAndList(o, a);
    if (o.format == ListFormat::Json && status != kDone && !a.session.stoppedByHost()) {
        // Every line listed before the failure, whatever was selected.
        Options everything = o;
        everything.operands.resize(1);
        everything.rows.clear();
        everything.excludes.clear();
        std::vector<uint32_t> all(a.session.members().size());
        for (uint32_t row = 0; row < all.size(); ++row)
            all[row] = row;
        Lines lines;
        ListedLines(everything, a, all, lines);
        WriteJsonFailure(stdout, a.failure, status, lines.lines, style);
        return status;
    }
    if (status != kDone && a.session.members().empty())
        return status;
    bool allFound = true;
    std::vector<uint32_t> rows = SelectedRows(o, a, allFound);
    Lines lines;
    ListedLines(o, a, rows, lines);
    WriteListing(stdout, lines.lines, a.session.columns(), style, a.listed && !a.partial);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        Message(std::string("cannot write the listing: ") + strerror(errno));
        return kArchiveFailed;
    }
    if (status == kDone && !allFound)
        return kMemberFailed;
    return status;
}

}  // namespace lzhview
