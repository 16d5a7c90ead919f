// lzhview: a command-line host for the zuzad_ero filter.  It lists an LZH
// archive, writes a member to standard output, or extracts members to
// files, speaking to the filter only through its exported interface.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "extract_files.h"
#include "filter_session.h"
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
    bool listed = false;     // the section ended
    ArchiveDetails details;  // what the four columns leave out, per row
};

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
int OpenAndList(const Options& o, OpenArchive& a)
{
    a.name = o.operands[0];
    std::string error;
    if (!LoadFilter(a.filter, o.filterPath, a.filterPath, error)) {
        Message(error);
        return kArchiveFailed;
    }
    if (!a.archive.Load(a.name, error)) {
        Message(error);
        return kArchiveFailed;
    }
    uint16_t filterId = ChooseFilterId(a.archive, o.filterChoice);
    int32_t result = a.session.Open(a.archive, filterId);
    if (result != ZE_OPEN_OK) {
        Message(a.name + ": " + OpenFailure(result, filterId, a.archive));
        return kArchiveFailed;
    }
    a.listed = a.session.List([] { return !Interrupted(); });
    ReadDetails(a.archive.stream(), a.session.firstHeaderPos(), a.session.members(), a.details);
    if (!a.listed) {
        Message(a.name + ": " + ListFailure(a.session, a.archive));
        return a.session.stoppedByHost() ? kMemberFailed : kArchiveFailed;
    }
    return kDone;
}

// Why an extraction that did not come out whole failed, as far as the host
// can tell.
std::string ExtractFailure(const Extraction& x, const FdOutputStream& out, const ArchiveStream& archive)
{
    std::string fault = ArchiveFault(archive);
    if (x.aborted)
        return "the filter could not find its row";
    if (x.stopped || Interrupted())
        return "interrupted";
    if (out.writeErrno != 0)
        return std::string("write failed: ") + strerror(out.writeErrno);
    if (!fault.empty())
        return fault;
    if (x.progressCalls == 0)
        return "not extracted: its method is not one the filter reads, or its header is unreadable";
    return "damaged or cut short: the filter could not extract it whole";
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

// The rows a selector names: members whose name (as shown, as raw bytes
// with '/' or as the filter's bytes) is the selector; else, for a number,
// that row.
std::vector<uint32_t> RowsNamed(const std::vector<Member>& members, const std::string& selector)
{
    std::vector<uint32_t> rows;
    for (const Member& m : members)
        if (m.hasName && (MatchName(m.name, false) == selector || MatchName(m.name, true) == selector ||
                          BytesOf(m.name) == selector))
            rows.push_back(m.row);
    uint32_t row = 0;
    if (rows.empty() && RowNumber(selector, row) && row < members.size())
        rows.push_back(row);
    return rows;
}

int RunList(const Options& o)
{
    if (o.operands.size() != 1)
        return Usage("list takes one ARCHIVE");
    OpenArchive a;
    int status = OpenAndList(o, a);
    if (status != kDone && a.session.members().empty())
        return status;
    WriteListing(stdout, a.session.members(), a.session.columns(), o.format, o.rawNames, a.listed,
                 o.verbose ? &a.details : nullptr);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        Message(std::string("cannot write the listing: ") + strerror(errno));
        return kArchiveFailed;
    }
    return status;
}

int RunCat(const Options& o)
{
    if (o.operands.size() != 2)
        return Usage("cat takes an ARCHIVE and one ROW or NAME");
    OpenArchive a;
    int status = OpenAndList(o, a);
    if (status != kDone && !a.session.failed())
        return status;
    std::vector<uint32_t> rows = RowsNamed(a.session.members(), o.operands[1]);
    if (rows.empty()) {
        Message(a.name + ": no member '" + o.operands[1] + "'");
        return status != kDone ? status : kMemberFailed;
    }
    if (rows.size() > 1) {
        std::string which;
        for (uint32_t r : rows)
            which += (which.empty() ? "" : ", ") + std::to_string(r);
        Message(a.name + ": '" + o.operands[1] + "' names rows " + which + "; give a row number");
        return kArchiveFailed;
    }
    const Member& m = a.session.members()[rows[0]];
    FdOutputStream out(STDOUT_FILENO);
    Extraction x = a.session.Extract(m.row, out.stream(), [](uint32_t) { return Interrupted(); });
    if (x.resultWord != ZE_EXTRACT_OK) {
        Message(a.name + ": " + Label(m) + ": " + ExtractFailure(x, out, a.archive));
        return ArchiveFault(a.archive).empty() ? kMemberFailed : kArchiveFailed;
    }
    return status;
}

// A member skipped for a file of its name (-k): no failure.
bool Kept(const Options& o, const ExtractRoot& root, const MemberPath& path)
{
    if (o.verbose)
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
    if (!e.path.stripped.empty())
        Message(a.name + ": " + label + ": leading '" + e.path.stripped + "' removed, written as '" + e.path.shown +
                "'");
    if (e.kind == EntryKind::Symlink)
        e.linkTarget = LinkTargetOf(d->LinkTarget(), o.rawNames);
    e.attributes = d != nullptr ? AttributesOf(dosDateTime, d->hasUnixTime, d->unixTime, d->hasUnixMode, d->unixMode)
                                : AttributesOf(dosDateTime, false, 0, false, 0);
    return true;
}

// A directory entry: created now, its time and mode set at the end.
bool WriteDirectory(const Options& o, OpenArchive& a, const ExtractRoot& root, const Entry& e,
                    DirectoryAttributes& directories)
{
    std::string why;
    if (!MakeDirectories(root, e.path, why)) {
        Message(a.name + ": " + e.label + ": " + why);
        return false;
    }
    directories.Add(e.path, e.attributes);
    if (o.verbose)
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
    if (!EntryOf(o, a, Label(m), m.name, m.dateTime, a.details.ForRow(m.row), e))
        return false;
    if (e.kind == EntryKind::Directory)
        return WriteDirectory(o, a, root, e, directories);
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
        whole = x.resultWord == ZE_EXTRACT_OK;
        if (!whole)
            Message(a.name + ": " + Label(m) + ": " + ExtractFailure(x, out, a.archive) +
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
    if (o.verbose)
        printf("%s/%s\n", root.name().c_str(), path.shown.c_str());
    return whole;
}

// The directory entries, which are no rows: created before the rows when
// every member is extracted.
bool WriteDirectoryEntries(const Options& o, OpenArchive& a, const ExtractRoot& root,
                           DirectoryAttributes& directories)
{
    bool all = true;
    for (const MemberDetails& d : a.details.entries) {
        if (d.row >= 0 || d.kind != EntryKind::Directory)
            continue;
        Entry e;
        std::string label = "directory entry at offset " + std::to_string(d.headerPos) + " (" +
                            MatchName(d.name, false) + ")";
        all = EntryOf(o, a, label, d.name, d.dosDateTime, &d, e) && WriteDirectory(o, a, root, e, directories) && all;
    }
    return all;
}

int RunExtract(const Options& o)
{
    if (o.operands.empty())
        return Usage("extract takes an ARCHIVE, then the members (all when none is named)");
    OpenArchive a;
    int status = OpenAndList(o, a);
    if (status != kDone && !a.session.failed())
        return status;
    const std::vector<Member>& members = a.session.members();
    std::vector<uint32_t> rows;
    bool allFound = true;
    if (o.operands.size() == 1) {
        for (const Member& m : members)
            rows.push_back(m.row);
    }
    for (size_t i = 1; i < o.operands.size(); ++i) {
        std::vector<uint32_t> named = RowsNamed(members, o.operands[i]);
        if (named.empty()) {
            Message(a.name + ": no member '" + o.operands[i] + "'");
            allFound = false;
        }
        rows.insert(rows.end(), named.begin(), named.end());
    }
    ExtractRoot root;
    std::string why;
    bool directoryEntries = o.operands.size() == 1 && !a.details.entries.empty();
    if ((!rows.empty() || directoryEntries) && !root.Open(o.directory, why)) {
        Message(why);
        return kArchiveFailed;
    }
    ProgressBar bar(stderr);
    bool allWritten = allFound;
    DirectoryAttributes directories;
    if (directoryEntries)
        allWritten = WriteDirectoryEntries(o, a, root, directories) && allWritten;
    for (uint32_t row : rows) {
        if (Interrupted()) {
            Message("interrupted: row " + std::to_string(row) + " and the rows after it are not extracted");
            allWritten = false;
            break;
        }
        allWritten = ExtractMember(o, a, root, members[row], bar, directories) && allWritten;
        // An archive that shrank or cannot be read fails every member after.
        if (!ArchiveFault(a.archive).empty()) {
            Message(a.name + ": extraction stopped");
            return kArchiveFailed;
        }
    }
    if (!directories.Apply(root, why)) {
        Message(a.name + ": " + why);
        allWritten = false;
    }
    fflush(stdout);
    if (status != kDone)
        return status;
    return allWritten ? kDone : kMemberFailed;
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
    if (!ParseOptions(argc, argv, o, error))
        return Usage(error);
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
    switch (o.command) {
    case Command::List: return RunList(o);
    case Command::Cat: return RunCat(o);
    default: return RunExtract(o);
    }
}

}  // namespace
}  // namespace lzhview

int main(int argc, char** argv)
{
    int status = lzhview::Run(argc, argv);
    fflush(stdout);
    lzhview::EndLikeTheSignal();
    return status;
}
