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
    std::deque<MemberDetails> entryDetails;
};

// A directory entry as a line of the listing, its fields from its header.
void AddDirectoryEntry(Lines& out, const MemberDetails& details)
{
    const MemberDetails& d = out.entryDetails.emplace_back(details);
    Member& m = out.entryFields.emplace_back();
    m.name = d.name;
    m.hasName = true;
    m.size = d.originalSize;
    m.dateTime = d.dosDateTime;
    m.system = CharValuesOf(d.osName);
    out.lines.push_back(Listed{&m, false, &d});
}

// The selected rows and directory entries in archive order, as extraction
// goes through them (DirectoryEntries::VisitBeforeRow).
void ListedLines(const Options& o, OpenArchive& a, const std::vector<uint32_t>& rows, Lines& out)
{
    const std::vector<Member>& members = a.session.members();
    std::vector<bool> selected(members.size(), false);
    for (uint32_t row : rows)
        selected[row] = true;
    out.lines.reserve(rows.size());
    DirectoryEntries entries(a.details, a.archive.stream());
    auto addEntriesBefore = [&](uint32_t row) {
        entries.VisitBeforeRow(row, [&](uint32_t, const MemberDetails& d, bool read) {
            if (read && NameSelected(o, d.name))
                AddDirectoryEntry(out, d);
            return true;
        });
    };
    for (uint32_t row = 0; row < members.size(); ++row) {
        addEntriesBefore(row);
        if (selected[row])
            out.lines.push_back(Listed{&members[row], true, a.details.ForRow(row)});
    }
    addEntriesBefore(UINT32_MAX);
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
