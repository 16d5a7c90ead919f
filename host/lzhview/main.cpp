// lzhview: a command-line host for the zuzad_ero filter.  It lists an LZH
// archive, writes a member to standard output, or extracts members to
// files, speaking to the filter only through its exported interface.
#include <errno.h>
#include <fnmatch.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

#include "extract_files.h"
#include "filter_session.h"
#include "header_scan.h"
#include "host_streams.h"
#include "listing_output.h"
#include "member_details.h"
#include "options.h"
#include "progress.h"
#include "signals.h"

#ifndef LZHVIEW_VERSION
#define LZHVIEW_VERSION "0"
#endif

namespace lzhview {
namespace {

enum Status { kDone = 0, kMemberFailed = 1, kArchiveFailed = 2 };

void Message(const std::string& text)
{
    fprintf(stderr, "lzhview: %s\n", text.c_str());
}

int Usage(const std::string& text)
{
    Message(text);
    fputs("Try 'lzhview --help'.\n", stderr);
    return kArchiveFailed;
}

// The archive opened and listed through the filter.
struct OpenArchive {
    host::Filter filter;
    std::string filterPath;
    ArchiveStream archive;
    Session session{filter};
    std::string name;
    uint32_t offset = 0;     // where in the file this opening starts (salvage opens it again further on)
    bool listed = false;     // the section ended
    uint32_t endPos = 0;     // where the header reader stops after the listing's last row
    ArchiveDetails details;  // what the four columns leave out, per row
    std::string failure;     // why it could not be opened or listed in full
};

std::string Label(const Member& m);

// The byte at `at` of the archive; false past its end.
bool ByteAt(ArchiveStream& archive, uint32_t at, uint8_t& byte)
{
    return archive.ReadAt(at, &byte, 1) == 1;
}

// What the headers say that the filter's rows do not: a name longer than
// the 256 bytes the filter delivers, and a listing that ends before the
// end of the file where no end marker (a zero byte) stands.
void WarnOfWhatTheRowsHide(const Options& o, OpenArchive& a)
{
    for (const Member& m : a.session.members()) {
        const MemberDetails* d = a.details.ForRow(m.row);
        size_t delivered = BytesOf(m.name).size();
        if (d == nullptr || delivered < 256)
            continue;
        uint32_t full = FullNameLength(a.archive, d->headerPos);
        if (full > delivered)
            Message("warning: " + a.name + ": " + Label(m) + ": the header's name has " + std::to_string(full) +
                    " bytes; the filter delivers its first " + std::to_string(delivered));
    }
    uint8_t mark = 0;
    if (a.listed && o.command != Command::Salvage && ByteAt(a.archive, a.endPos, mark) && mark != 0)
        Message("warning: " + a.name + ": the listing ended at offset " + std::to_string(a.offset + a.endPos) + ", " +
                std::to_string(a.archive.size - a.endPos) +
                " bytes before the end of the file, without an end marker (a header cut short or unreadable; "
                "try lzhview salvage)");
}

std::string OpenFailure(int32_t result, uint16_t filterId, const ArchiveStream& archive)
{
    switch (result) {
    case ZE_OPEN_NO_ARCHIVE:
        if (archive.startSize >= 2 && archive.start[0] == 'M' && archive.start[1] == 'Z')
            return "no LZH archive in the first 4096 bytes of this self-extracting file";
        return "not an LZH archive (no member header in its first 4096 bytes)";
    case ZE_OPEN_NO_MEMORY: return "the filter ran out of memory opening it";
    case ZE_OPEN_BAD_FILTER: return "the filter refused filter id " + std::to_string(filterId);
    default: return "the filter could not open it (result " + std::to_string(result) + ")";
    }
}

// Why the archive could not be read to the end: it shrank since it was
// opened, or a read failed.  Empty when neither.
std::string ArchiveFault(const ArchiveStream& archive)
{
    uint64_t now = 0;
    if (archive.Shrank(now))
        return "the archive shrank while it was read (" + std::to_string(now) + " bytes, were " +
               std::to_string(archive.size) + ")";
    if (archive.readErrno != 0)
        return std::string("cannot read the archive: ") + strerror(archive.readErrno);
    return "";
}

std::string ListFailure(const Session& s, const ArchiveStream& archive)
{
    const std::vector<Member>& m = s.members();
    std::string fault = ArchiveFault(archive);
    if (s.stoppedByHost())
        return "interrupted";
    if (!fault.empty())
        return fault + "; the listing stopped after " + std::to_string(m.size()) + " rows";
    if (m.size() >= 32768)
        return "the filter lists at most 32768 members; it stopped after row 32767";
    if (m.empty())
        return "malformed member header: the listing stopped before the first row";
    return "malformed member header: the listing stopped after row " + std::to_string(m.back().row);
}

// Loads the filter and the archive, opens and lists it.  kDone, or the
// status to end with; a listing that fails part-way keeps its rows
// (`listed` false) and reports here.
//
// With `whole`, the archive is that one's file opened again from `offset`
// (a member header found there), as a plain archive.
int OpenAndList(const Options& o, OpenArchive& a, const ArchiveStream* whole = nullptr, uint32_t offset = 0)
{
    a.name = o.operands[0];
    a.offset = offset;
    auto fail = [&a](const std::string& why, int status) {
        a.failure = why;
        Message(why);
        return status;
    };
    std::string error;
    if (!LoadFilter(a.filter, o.filterPath, a.filterPath, error))
        return fail(error, kArchiveFailed);
    if (whole != nullptr ? !a.archive.OpenFrom(*whole, offset, error) : !a.archive.Load(a.name, error))
        return fail(error, kArchiveFailed);
    if (whole != nullptr)
        a.name += " (from offset " + std::to_string(offset) + ")";
    uint16_t filterId = ChooseFilterId(a.archive, whole != nullptr ? FilterChoice::Plain : o.filterChoice);
    int32_t result = a.session.Open(a.archive, filterId);
    if (result != ZE_OPEN_OK)
        return fail(a.name + ": " + OpenFailure(result, filterId, a.archive), kArchiveFailed);
    a.listed = a.session.List([] { return !Interrupted(); });
    // A plain listing shows only the filter's columns.
    if (o.command != Command::List || o.verbose)
        ReadDetails(a.archive.stream(), a.session.firstHeaderPos(), a.session.members(), a.details);
    a.endPos = HeadersEnd(a.archive.stream(), a.session.resumePos());
    WarnOfWhatTheRowsHide(o, a);
    if (!a.listed)
        return fail(a.name + ": " + ListFailure(a.session, a.archive),
                    a.session.stoppedByHost() ? kMemberFailed : kArchiveFailed);
    return kDone;
}

// Whether the filter's method table (its exported LzhInit record: ten
// five-byte names) holds `method`; true when the filter exports none.
bool FilterReadsMethod(const host::Filter& filter, const char* method)
{
    const char* table = static_cast<const char*>(filter.Symbol("LzhInit"));
    if (table == nullptr)
        return true;
    for (int slot = 0; slot < 10; ++slot)
        if (memcmp(table + 5 * slot, method, 5) == 0)
            return true;
    return false;
}

// Why an extraction that did not come out whole failed, from what the
// host saw and the member's header: `out.written` bytes of the member `m`
// came out; a method outside the filter's method table is named, anything
// else is damaged or cut short.
std::string ExtractFailure(const OpenArchive& a, const Member& m, const Extraction& x, const FdOutputStream& out)
{
    const MemberDetails* d = a.details.ForRow(m.row);
    std::string fault = ArchiveFault(a.archive);
    if (x.aborted)
        return "the filter could not find its row";
    if (x.stopped || Interrupted())
        return "interrupted";
    if (out.writeErrno == EFBIG)
        return "write failed: file too large (the file size limit stops it)";
    if (out.writeErrno != 0)
        return std::string("write failed: ") + strerror(out.writeErrno);
    if (!fault.empty())
        return fault;
    if (d != nullptr && !FilterReadsMethod(a.filter, d->method))
        return "not extracted: method " + DisplayComponent(d->method, NameEncoding::Cp932) +
               " is not one this filter reads";
    std::string cameOut = std::to_string(out.written) + " of its " + std::to_string(m.size) + " bytes came out";
    // Without its header nothing tells a member cut from one whose bytes
    // do not match its CRC-16.
    if (d == nullptr)
        return "damaged or cut short: " + cameOut;
    // An archive that ends inside the packed data cuts the member there.
    if (static_cast<uint64_t>(d->dataPos) + d->packedSize > a.archive.size) {
        uint32_t there = d->dataPos < a.archive.size ? a.archive.size - d->dataPos : 0;
        return "damaged or cut short: the archive ends inside its packed data (" + std::to_string(there) + " of " +
               std::to_string(d->packedSize) + " bytes are there); " + cameOut;
    }
    if (out.written == m.size)
        return "its data do not match its CRC-16";
    return "damaged or cut short: " + cameOut;
}

std::string Label(const Member& m)
{
    return "row " + std::to_string(m.row) + " (" + (m.hasName ? MatchName(m.name, false) : "no name") + ")";
}

// The row a selector of decimal digits names; false for anything else.
// Nine digits at the most, so the value cannot overflow.
bool RowNumber(const std::string& selector, uint32_t& row)
{
    if (selector.empty() || selector.size() > 9)
        return false;
    row = 0;
    for (char c : selector) {
        if (c < '0' || c > '9')
            return false;
        row = row * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

// Whether `pattern` matches `path` (a shown name, '/' between
// directories) or one of its leading directories: the name itself, a
// shell wildcard pattern ('*' and '?' also match '/'), or a directory
// (with or without its trailing '/') that holds it.
bool PathSelected(const std::string& pattern, const std::string& path)
{
    if (pattern == path || fnmatch(pattern.c_str(), path.c_str(), 0) == 0)
        return true;
    std::string dir = pattern;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string leading = path.substr(0, slash);
        if (leading == dir || fnmatch(dir.c_str(), leading.c_str(), 0) == 0)
            return true;
    }
    return false;
}

// Whether a member is selected by `pattern`: by its name as shown, as
// raw bytes with '/', or as the filter's bytes.
bool MemberSelected(const Member& m, const std::string& pattern)
{
    return m.hasName && (PathSelected(pattern, MatchName(m.name, false)) ||
                         PathSelected(pattern, MatchName(m.name, true)) || BytesOf(m.name) == pattern);
}

// Marks in `selected` the rows the patterns select.  A pattern that
// selects no member by name but is a number selects that row.
// `unmatched` receives the patterns that select nothing.
void MarkRows(const std::vector<Member>& members, const std::vector<std::string>& patterns,
              std::vector<bool>& selected, std::vector<std::string>& unmatched)
{
    for (const std::string& pattern : patterns) {
        bool any = false;
        for (const Member& m : members)
            if (MemberSelected(m, pattern)) {
                selected[m.row] = true;
                any = true;
            }
        uint32_t row = 0;
        if (!any && RowNumber(pattern, row) && row < members.size()) {
            selected[row] = true;
            any = true;
        }
        if (!any)
            unmatched.push_back(pattern);
    }
}

// The rows the patterns select and the excluded ones do not, in archive
// order, each once; all rows but the excluded when there is no pattern.
// `unmatched` receives the patterns that select nothing (an exclusion
// that leaves out nothing is no fault).
std::vector<uint32_t> SelectRows(const std::vector<Member>& members, const std::vector<std::string>& patterns,
                                 const std::vector<std::string>& excludes, std::vector<std::string>& unmatched)
{
    std::vector<bool> selected(members.size(), patterns.empty()), excluded(members.size(), false);
    std::vector<std::string> excludesUnmatched;
    MarkRows(members, patterns, selected, unmatched);
    MarkRows(members, excludes, excluded, excludesUnmatched);
    std::vector<uint32_t> rows;
    for (uint32_t row = 0; row < members.size(); ++row)
        if (selected[row] && !excluded[row])
            rows.push_back(row);
    return rows;
}

// Whether a name that is no row (a directory entry) is selected by the
// command line's patterns and not excluded.
bool NameSelected(const Options& o, const CharValues& name)
{
    std::string shown = MatchName(name, false), raw = MatchName(name, true);
    auto matches = [&](const std::string& p) { return PathSelected(p, shown) || PathSelected(p, raw); };
    bool selected = o.operands.size() == 1;
    for (size_t i = 1; i < o.operands.size() && !selected; ++i)
        selected = matches(o.operands[i]);
    for (const std::string& p : o.excludes)
        selected = selected && !matches(p);
    return selected;
}

// The patterns of a command line (the operands after ARCHIVE), the rows
// they select, and a message for each that selects nothing.
std::vector<uint32_t> SelectedRows(const Options& o, const OpenArchive& a, bool& allFound)
{
    std::vector<std::string> patterns(o.operands.begin() + 1, o.operands.end()), unmatched;
    std::vector<uint32_t> rows = SelectRows(a.session.members(), patterns, o.excludes, unmatched);
    for (const std::string& p : unmatched)
        Message(a.name + ": no member '" + p + "'");
    allFound = unmatched.empty();
    return rows;
}

// A row without data, which the filter lists but has nothing to extract
// of: a directory entry or a symbolic link (method -lhd-).  What it is, or
// empty for a row with data (or without details).
std::string WithoutData(const OpenArchive& a, const Member& m)
{
    const MemberDetails* d = a.details.ForRow(m.row);
    if (d == nullptr || d->kind == EntryKind::File)
        return "";
    if (d->kind == EntryKind::Directory)
        return "directory, no data";
    return "symbolic link to '" + MatchName(d->LinkTarget(), false) + "', no data";
}

int RunList(const Options& o)
{
    if (o.operands.empty()) {
        const char kNoArchive[] = "list takes an ARCHIVE, then the members (all when none is named)";
        if (o.format == ListFormat::Json)
            WriteJsonFailure(stdout, kNoArchive, kArchiveFailed, {}, nullptr);
        return Usage(kNoArchive);
    }
    OpenArchive a;
    int status = OpenAndList(o, a);
    const ArchiveDetails* details = o.verbose ? &a.details : nullptr;
    if (o.format == ListFormat::Json && status != kDone && !a.session.stoppedByHost()) {
        WriteJsonFailure(stdout, a.failure, status, a.session.members(), details);
        return status;
    }
    if (status != kDone && a.session.members().empty())
        return status;
    bool allFound = true;
    std::vector<uint32_t> rows = SelectedRows(o, a, allFound);
    std::vector<Member> shown;
    for (uint32_t row : rows)
        shown.push_back(a.session.members()[row]);
    WriteListing(stdout, shown, a.session.columns(), o.format, o.rawNames, a.listed, details, o.quiet);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        Message(std::string("cannot write the listing: ") + strerror(errno));
        return kArchiveFailed;
    }
    if (status == kDone && !allFound)
        return kMemberFailed;
    return status;
}

int RunCat(const Options& o)
{
    if (o.operands.size() < 2)
        return Usage("cat takes an ARCHIVE and one or more members");
    OpenArchive a;
    int status = OpenAndList(o, a);
    if (status != kDone && !a.session.failed())
        return status;
    bool allFound = true;
    std::vector<uint32_t> rows = SelectedRows(o, a, allFound);
    bool allWhole = allFound;
    for (uint32_t row : rows) {
        const Member& m = a.session.members()[row];
        if (Interrupted()) {
            Message("interrupted: row " + std::to_string(row) + " and the rows after it are not written");
            allWhole = false;
            break;
        }
        std::string none = WithoutData(a, m);
        if (!none.empty()) {
            if (o.verbose && !o.quiet)
                Message(Label(m) + ": " + none + ", nothing written");
            continue;
        }
        FdOutputStream out(STDOUT_FILENO);
        Extraction x = a.session.Extract(m.row, out.stream(), [](uint32_t) { return Interrupted(); });
        const bool flushed = out.Flush();
        bool whole = x.resultWord == ZE_EXTRACT_OK && flushed;
        if (!whole)
            Message(a.name + ": " + Label(m) + ": " + ExtractFailure(a, m, x, out));
        else if (o.verbose && !o.quiet)
            Message(Label(m) + ": " + std::to_string(out.written) + " bytes");
        allWhole = allWhole && whole;
        if (out.writeErrno != 0)
            break;
        // An archive that shrank or cannot be read fails every member after.
        if (!ArchiveFault(a.archive).empty())
            return kArchiveFailed;
    }
    if (status != kDone)
        return status;
    return allWhole ? kDone : kMemberFailed;
}

// A member skipped for a file of its name (-k): no failure.
bool Kept(const Options& o, const ExtractRoot& root, const MemberPath& path)
{
    if (o.verbose && !o.quiet)
        printf("%s/%s (exists, kept)\n", root.name().c_str(), path.shown.c_str());
    return true;
}

// What an entry is written as: its path and kind, its attributes, and
// how it is named in messages.
struct Entry {
    std::string label;
    EntryKind kind = EntryKind::File;
    MemberPath path;
    EntryAttributes attributes;
    std::string linkTarget;
};

// The entry of a name with its details (null when it has none): a link's
// path is its own name before the '|'; the time and mode come from the
// details when they have them, else from the DOS date-time listed.
bool EntryOf(const Options& o, OpenArchive& a, const std::string& label, const CharValues& name,
             uint32_t dosDateTime, const MemberDetails* d, Entry& e)
{
    e.label = label;
    e.kind = d != nullptr ? d->kind : EntryKind::File;
    std::string why;
    if (!MemberPathOf(e.kind == EntryKind::Symlink ? d->LinkName() : name, o.rawNames, e.path, why,
                      e.kind == EntryKind::Directory)) {
        Message(a.name + ": " + label + ": refused: " + why);
        return false;
    }
    if (!e.path.stripped.empty() && !o.quiet && !o.junkPaths)
        Message(a.name + ": " + label + ": leading '" + e.path.stripped + "' removed, written as '" + e.path.shown +
                "'");
    if (o.junkPaths && e.kind != EntryKind::Directory) {
        // -j: the file's own name, straight under the directory.
        e.path.dirs.clear();
        e.path.shown = e.path.file;
    }
    if (e.kind == EntryKind::Symlink)
        e.linkTarget = MatchName(d->LinkTarget(), o.rawNames);   // a leading separator kept
    e.attributes = d != nullptr ? AttributesOf(dosDateTime, d->hasUnixTime, d->unixTime, d->hasUnixMode, d->unixMode)
                                : AttributesOf(dosDateTime, false, 0, false, 0);
    return true;
}

// Whether a name holds no path at all: only separators and "." (a
// directory entry of the archive's top, which some archivers write).
bool NamesNothing(const CharValues& name)
{
    for (const std::string& c : RawComponents(name))
        if (!c.empty() && c != ".")
            return false;
    return true;
}

// A directory entry without a path: there is nothing to create.  Said
// under -v.
bool SkipNamelessDirectory(const Options& o, const std::string& label)
{
    if (o.verbose && !o.quiet)
        printf("%s: a directory entry with an empty name, skipped\n", label.c_str());
    return true;
}

// -n: what would be written, and nothing written.
bool SayWhatWouldBeWritten(const Options& o, const Entry& e)
{
    std::string line = o.directory + "/" + e.path.shown;
    if (e.kind == EntryKind::Directory)
        line += "/";
    else if (e.kind == EntryKind::Symlink)
        line += " -> " + e.linkTarget;
    printf("%s\n", line.c_str());
    return true;
}

// A directory entry: created now, its time and mode set at the end.
bool WriteDirectory(const Options& o, OpenArchive& a, const ExtractRoot& root, const Entry& e,
                    DirectoryAttributes& directories)
{
    if (o.dryRun)
        return SayWhatWouldBeWritten(o, e);
    std::string why;
    if (!MakeDirectories(root, e.path, why)) {
        Message(a.name + ": " + e.label + ": " + why);
        return false;
    }
    directories.Add(e.path, e.attributes);
    if (o.verbose && !o.quiet)
        printf("%s/%s/\n", root.name().c_str(), e.path.shown.c_str());
    return true;
}

// Extracts one row under `root`: a file through the filter, a link or a
// directory from its details.  True when it was written (or kept, with
// -k).
bool ExtractMember(const Options& o, OpenArchive& a, const ExtractRoot& root, const Member& m, ProgressBar& bar,
                   DirectoryAttributes& directories)
{
    std::string why;
    if (!m.hasName) {
        Message(a.name + ": " + Label(m) + ": refused: the filter gave no name");
        return false;
    }
    Entry e;
    const MemberDetails* d = a.details.ForRow(m.row);
    if (d != nullptr && d->kind == EntryKind::Directory && NamesNothing(m.name))
        return SkipNamelessDirectory(o, Label(m));
    if (!EntryOf(o, a, Label(m), m.name, m.dateTime, d, e))
        return false;
    if (e.kind == EntryKind::Directory)
        return o.junkPaths || WriteDirectory(o, a, root, e, directories);
    if (o.dryRun)
        return SayWhatWouldBeWritten(o, e);
    const MemberPath& path = e.path;
    MemberFile file;
    Existing existing = o.force ? Existing::Replace : o.keepOld ? Existing::Keep : Existing::Refuse;
    bool created = e.kind == EntryKind::Symlink ? file.CreateLink(root, path, e.linkTarget, existing, why)
                                                : file.Create(root, path, existing, why);
    if (!created) {
        if (file.kept())
            return Kept(o, root, path);
        Message(a.name + ": " + Label(m) + ": " + why);
        return false;
    }
    bool whole = true;
    if (e.kind == EntryKind::File) {
        FdOutputStream out(file.fd());
        bar.Start(path.shown);
        Extraction x = a.session.Extract(m.row, out.stream(), [&bar](uint32_t percent) {
            if (Interrupted())
                return true;
            bar.Update(percent);
            return false;
        });
        bar.Finish();
        const bool flushed = out.Flush();
        whole = x.resultWord == ZE_EXTRACT_OK && flushed;
        if (!whole)
            Message(a.name + ": " + Label(m) + ": " + ExtractFailure(a, m, x, out) +
                    (o.keepPartial ? " (partial file kept)" : ""));
        if (!whole && !o.keepPartial) {
            file.Discard();
            return false;
        }
    }
    if (!file.Commit(e.attributes, existing, why)) {
        if (file.kept())
            return Kept(o, root, path);
        Message(a.name + ": " + Label(m) + ": " + why);
        return false;
    }
    if (o.verbose && !o.quiet)
        printf("%s/%s\n", root.name().c_str(), path.shown.c_str());
    return whole;
}

// The directory entries, which are no rows: those the patterns select (all
// when there is none), created before the rows.
bool WriteDirectoryEntries(const Options& o, OpenArchive& a, const ExtractRoot& root,
                           DirectoryAttributes& directories)
{
    bool all = true;
    for (const MemberDetails& d : a.details.entries) {
        if (d.row >= 0 || d.kind != EntryKind::Directory)
            continue;
        if (!NameSelected(o, d.name))
            continue;
        Entry e;
        std::string label = "directory entry at offset " + std::to_string(a.offset + d.headerPos) + " (" +
                            MatchName(d.name, false) + ")";
        if (NamesNothing(d.name)) {
            SkipNamelessDirectory(o, label);
            continue;
        }
        if (o.junkPaths)
            continue;
        all = EntryOf(o, a, label, d.name, d.dosDateTime, &d, e) && WriteDirectory(o, a, root, e, directories) && all;
    }
    return all;
}

// What ExtractRows wrote.
struct Written {
    uint32_t whole = 0;    // rows written (or kept)
    uint32_t failed = 0;   // rows and directory entries that failed or were refused
    bool interrupted = false;
};

// Writes the selected directory entries of `a`, then its rows `rows`,
// under `root`.  False when the archive shrank or could not be read (the
// rows after are not tried).
bool ExtractRows(const Options& o, OpenArchive& a, const ExtractRoot& root, const std::vector<uint32_t>& rows,
                 ProgressBar& bar, DirectoryAttributes& directories, Written& written)
{
    if (!a.details.entries.empty() && !WriteDirectoryEntries(o, a, root, directories))
        ++written.failed;
    for (uint32_t row : rows) {
        if (Interrupted()) {
            Message("interrupted: row " + std::to_string(row) + " and the rows after it are not extracted");
            written.interrupted = true;
            ++written.failed;
            break;
        }
        if (ExtractMember(o, a, root, a.session.members()[row], bar, directories))
            ++written.whole;
        else
            ++written.failed;
        // An archive that shrank or cannot be read fails every member after.
        if (!ArchiveFault(a.archive).empty()) {
            Message(a.name + ": extraction stopped");
            return false;
        }
    }
    return true;
}

int RunExtract(const Options& o)
{
    if (o.operands.empty())
        return Usage("extract takes an ARCHIVE, then the members (all when none is named)");
    OpenArchive a;
    int status = OpenAndList(o, a);
    if (status != kDone && !a.session.failed())
        return status;
    bool allFound = true;
    std::vector<uint32_t> rows = SelectedRows(o, a, allFound);
    ExtractRoot root;
    std::string why;
    bool directoryEntries = !a.details.entries.empty();
    if (!o.dryRun && (!rows.empty() || directoryEntries) && !root.Open(o.directory, why)) {
        Message(why);
        return kArchiveFailed;
    }
    ProgressBar bar(stderr, !o.quiet);
    DirectoryAttributes directories;
    Written written;
    if (!ExtractRows(o, a, root, rows, bar, directories, written))
        return kArchiveFailed;
    bool allWritten = allFound && written.failed == 0;
    if (!directories.Apply(root, why)) {
        Message(a.name + ": " + why);
        allWritten = false;
    }
    fflush(stdout);
    if (status != kDone)
        return status;
    return allWritten ? kDone : kMemberFailed;
}

// The bytes from `stop` (where an opening's header reader stopped, or a
// header that is `disproved`) that salvage passes over, to the next header
// that proves itself (`next`, or the end).  False when nothing was passed
// over: the archive ends there, with its end marker and nothing that
// proves itself after it, or without one at the end of the file.
bool SkippedRange(ArchiveStream& file, uint32_t stop, bool disproved, uint32_t& next, bool& found)
{
    uint8_t mark = 0;
    if (stop >= file.size)
        return false;
    found = FindProvedHeader(file, stop + 1, next);
    if (!found)
        next = file.size;
    bool endMarker = !disproved && ByteAt(file, stop, mark) && mark == 0;
    return found || !endMarker;
}

// The entries of an opening up to the first whose header is disproved
// (HeaderDisproved: its sizes may lead anywhere), and the rows among
// them; `disproved` tells whether one was.  All of them when none is.
size_t TrustedEntries(OpenArchive& a, ArchiveStream& file, std::vector<uint32_t>& rows, bool& disproved)
{
    const std::vector<MemberDetails>& entries = a.details.entries;
    size_t last = entries.size();
    for (size_t i = 0; i < entries.size() && last == entries.size(); ++i)
        if (HeaderDisproved(file, a.offset + entries[i].headerPos))
            last = i;
    disproved = last != entries.size();
    for (uint32_t row = 0; row < a.session.members().size(); ++row) {
        int32_t entry = row < a.details.rowEntry.size() ? a.details.rowEntry[row] : -1;
        if (!disproved || (entry >= 0 && static_cast<size_t>(entry) <= last))
            rows.push_back(row);
    }
    return last;
}

// salvage: every member that comes out whole, also past headers that are
// broken.  Where an opening's header reader stops (a malformed header, a
// header cut short, an end marker with more after it), the file is
// searched on for the next header that proves itself and opened again
// through the filter from there, as an archive that starts at that
// header.  The ranges passed over are reported; status 1 when there was
// one or a member failed.
int RunSalvage(const Options& o)
{
    if (o.operands.size() != 1)
        return Usage("salvage takes one ARCHIVE (and -C DIR)");
    // Every opening is kept: the first one holds the file the others read.
    std::vector<std::unique_ptr<OpenArchive>> openings;
    ExtractRoot root;
    std::string why;
    ProgressBar bar(stderr, !o.quiet);
    DirectoryAttributes directories;
    Written written;
    uint64_t skippedBytes = 0;
    uint32_t ranges = 0, offset = 0;
    for (;;) {
        openings.push_back(std::make_unique<OpenArchive>());
        OpenArchive& a = *openings.back();
        int status = openings.size() == 1 ? OpenAndList(o, a) : OpenAndList(o, a, &openings.front()->archive, offset);
        if (a.archive.fd < 0)
            return kArchiveFailed;   // no file to read
        if (Interrupted())
            break;
        ArchiveStream& file = openings.front()->archive;
        bool opened = status == kDone || a.session.failed(), disproved = false;
        uint32_t stop = offset;
        if (opened) {
            if (root.fd() < 0 && !root.Open(o.directory, why)) {
                Message(why);
                return kArchiveFailed;
            }
            std::vector<uint32_t> rows;
            size_t last = TrustedEntries(a, file, rows, disproved);
            stop = offset + (disproved ? a.details.entries[last].headerPos : a.endPos);
            if (!ExtractRows(o, a, root, rows, bar, directories, written))
                return kArchiveFailed;
        }
        if (written.interrupted)
            break;
        uint32_t next = 0;
        bool found = false;
        if (!SkippedRange(file, stop, disproved, next, found))
            break;
        ++ranges;
        skippedBytes += next - stop;
        std::string line = "skipped bytes " + std::to_string(stop) + "-" + std::to_string(next - 1) + " (" +
                           std::to_string(next - stop) + " bytes)";
        if (disproved)
            line += ": the header at " + std::to_string(stop) + " does not check out";
        line += found ? ", a header that checks out at " + std::to_string(next) + ", read on from there"
                      : ": no header after them checks out";
        printf("%s\n", line.c_str());
        if (!found)
            break;
        offset = next;
    }
    if (!directories.Apply(root, why)) {
        Message(o.operands[0] + ": " + why);
        ++written.failed;
    }
    if (!o.quiet)
        printf("%u %s recovered, %u failed; %llu %s skipped in %u %s\n", written.whole,
               written.whole == 1 ? "member" : "members", written.failed,
               static_cast<unsigned long long>(skippedBytes), skippedBytes == 1 ? "byte" : "bytes", ranges,
               ranges == 1 ? "range" : "ranges");
    fflush(stdout);
    return ranges == 0 && written.failed == 0 ? kDone : kMemberFailed;
}

// One member of `test`: ok, or why it failed.
struct TestLine {
    const Member* member;
    std::string failure;   // empty when it came out whole
    std::string note;      // what a row without data is
};

void PrintTestLine(const Options& o, const OpenArchive& a, const TestLine& t)
{
    if (o.quiet && t.failure.empty())
        return;
    std::string line = Label(*t.member) + ": " + (!t.failure.empty() ? t.failure
                                                  : t.note.empty()    ? std::string("ok")
                                                                      : "ok (" + t.note + ")");
    const MemberDetails* d = a.details.ForRow(t.member->row);
    if (o.verbose && d != nullptr)
        line += " (" + DisplayComponent(d->method, NameEncoding::Cp932) + ", " + std::to_string(t.member->size) +
                " bytes)";
    printf("%s\n", line.c_str());
}

void PrintTestJson(const OpenArchive& a, const std::vector<TestLine>& lines, int archiveStatus)
{
    std::string out = "{";
    if (archiveStatus != kDone) {
        out += "\"error\": ";
        AppendJsonString(out, a.failure);
        out += ", \"status\": " + std::to_string(archiveStatus) + ", ";
    }
    out += "\"members\": [";
    size_t failed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TestLine& t = lines[i];
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"row\": " + std::to_string(t.member->row) + ", \"name\": ";
        if (t.member->hasName)
            AppendJsonString(out, MatchName(t.member->name, false));
        else
            out += "null";
        if (!t.note.empty()) {
            out += ", \"note\": ";
            AppendJsonString(out, t.note);
        }
        out += t.failure.empty() ? ", \"ok\": true, \"error\": null}" : ", \"ok\": false, \"error\": ";
        if (!t.failure.empty()) {
            AppendJsonString(out, t.failure);
            out += "}";
            ++failed;
        }
    }
    out += lines.empty() ? "]" : "\n]";
    out += ", \"tested\": " + std::to_string(lines.size()) + ", \"failed\": " + std::to_string(failed) + "}\n";
    fputs(out.c_str(), stdout);
}

// test: every selected member extracted to nowhere, as an archiver's
// "t" does.
int RunTest(const Options& o)
{
    OpenArchive a;
    if (o.operands.empty()) {
        a.failure = "test takes an ARCHIVE, then the members (all when none is named)";
        if (o.format == ListFormat::Json)
            PrintTestJson(a, {}, kArchiveFailed);
        return Usage(a.failure);
    }
    int status = OpenAndList(o, a);
    bool json = o.format == ListFormat::Json;
    std::vector<TestLine> lines;
    if (status != kDone && !a.session.failed()) {
        if (json)
            PrintTestJson(a, lines, status);
        return status;
    }
    bool allFound = true;
    std::vector<uint32_t> rows = SelectedRows(o, a, allFound);
    size_t failed = 0;
    for (uint32_t row : rows) {
        if (Interrupted()) {
            Message("interrupted: row " + std::to_string(row) + " and the rows after it are not tested");
            allFound = false;
            break;
        }
        const Member& m = a.session.members()[row];
        TestLine t{&m, "", WithoutData(a, m)};
        if (t.note.empty()) {
            FdOutputStream nowhere(-1);
            Extraction x = a.session.Extract(m.row, nowhere.stream(), [](uint32_t) { return Interrupted(); });
            if (x.resultWord != ZE_EXTRACT_OK)
                t.failure = ExtractFailure(a, m, x, nowhere);
        }
        failed += t.failure.empty() ? 0 : 1;
        if (!json)
            PrintTestLine(o, a, t);
        lines.push_back(t);
    }
    if (json) {
        PrintTestJson(a, lines, status);
    } else if (!o.quiet) {
        std::string summary = std::to_string(lines.size()) + (lines.size() == 1 ? " member" : " members") + " tested, ";
        summary += failed == 0 ? "all ok" : std::to_string(failed) + " failed";
        printf("%s\n", summary.c_str());
    }
    fflush(stdout);
    if (status != kDone)
        return status;
    return failed == 0 && allFound ? kDone : kMemberFailed;
}

int RunVersion(const Options& o)
{
    printf("lzhview %s\n", LZHVIEW_VERSION);
    host::Filter filter;
    std::string path, error;
    if (!LoadFilter(filter, o.filterPath, path, error)) {
        Message(error);
        return kArchiveFailed;
    }
    std::string stamp = FilterBuildStamp(filter);
    printf("filter %s, built %s\n", path.c_str(), stamp.empty() ? "(not reported)" : stamp.c_str());
    return kDone;
}

int Run(int argc, char** argv)
{
    Options o;
    std::string error;
    if (!ParseOptions(argc, argv, o, error)) {
        // --json promises one document, also for a command line it cannot
        // run.
        if (o.format == ListFormat::Json)
            WriteJsonFailure(stdout, error, kArchiveFailed, {}, nullptr);
        return Usage(error);
    }
    if (o.command == Command::Version)
        return RunVersion(o);
    if (o.command == Command::Help || o.help || o.command == Command::None) {
        Command topic = o.command;
        if (o.command == Command::Help)
            topic = o.operands.empty() ? Command::None : CommandNamed(o.operands[0]);
        if (o.command == Command::Help && !o.operands.empty() && topic == Command::None)
            return Usage("no command '" + o.operands[0] + "'");
        fputs(HelpText(topic), o.command == Command::None && !o.help ? stderr : stdout);
        return o.command == Command::None && !o.help ? kArchiveFailed : kDone;
    }
    InstallInterruptHandler();
    ReadUmask();
    SetNameEncoding(o.encoding);
    switch (o.command) {
    case Command::List: return RunList(o);
    case Command::Cat: return RunCat(o);
    case Command::Test: return RunTest(o);
    case Command::Salvage: return RunSalvage(o);
    default: return RunExtract(o);
    }
}

}  // namespace
}  // namespace lzhview

int main(int argc, char** argv)
{
    int status = lzhview::Run(argc, argv);
    // Whatever went to standard output must have arrived (a full disk, a
    // closed pipe's reader): otherwise the run failed.
    if ((fflush(stdout) != 0 || ferror(stdout)) && status != 2) {
        fprintf(stderr, "lzhview: cannot write standard output: %s\n", strerror(errno != 0 ? errno : EIO));
        status = 2;
    }
    lzhview::EndLikeTheSignal();
    return status;
}
