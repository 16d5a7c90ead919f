// extract: members written to files under a directory, safely; the
// writing of rows that salvage uses too.
#include <stdint.h>
#include <stdio.h>

#include <algorithm>

#include "commands.h"
#include "selection.h"
#include "signals.h"

namespace lzhview {

namespace {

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

// A directory entry: created now, its time and mode set when the
// archive's order leaves it.
bool WriteDirectory(const Options& o, OpenArchive& a, const ExtractRoot& root, const Entry& e,
                    DirectoryAttributes& directories)
{
    if (o.dryRun)
        return SayWhatWouldBeWritten(o, e);
    std::string why;
    if (!directories.Make(root, e.path, e.attributes, why)) {
        Message(a.name + ": " + e.label + ": " + why);
        return false;
    }
    if (o.verbose && !o.quiet)
        printf("%s/%s/\n", root.name().c_str(), e.path.shown.c_str());
    return true;
}

// A member's file made when its stream first passes bytes on.
struct LateFile {
    MemberFile* file;
    const EntryAttributes* attributes;
    std::string why;   // why it could not be made
};

int OpenLateFile(void* context)
{
    LateFile& late = *static_cast<LateFile*>(context);
    if (!late.file->Create(*late.attributes, late.why))
        return -1;
    return late.file->fd();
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
    int dirFd = directories.Enter(root, path.dirs, why);
    if (dirFd < 0) {
        Message(a.name + ": " + Label(m) + ": " + why);
        return false;
    }
    MemberFile file;
    Existing existing = o.force ? Existing::Replace : o.keepOld ? Existing::Keep : Existing::Refuse;
    // A name that is there (without -f) or a file that cannot be made.
    auto notWritten = [&]() {
        if (file.kept())
            return Kept(o, root, path);
        Message(a.name + ": " + Label(m) + ": " + why);
        return false;
    };
    if (!file.Prepare(dirFd, directories.EnteredIsNew(), path, existing, why) ||
        (e.kind == EntryKind::Symlink && !file.CreateLink(e.linkTarget, why)))
        return notWritten();
    bool whole = true, written = false;
    if (e.kind == EntryKind::File) {
        // The file is made when the first bytes must go to it; a member
        // that fits the stream's gathering is written only once whole.
        LateFile late{&file, &e.attributes, {}};
        FdOutputStream out(-1, OpenLateFile, &late);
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
            Message(a.name + ": " + Label(m) + ": " + (late.why.empty() ? ExtractFailure(a, m, x, out) : late.why) +
                    (o.keepPartial && late.why.empty() ? " (partial file kept)" : ""));
        if (!whole && (!o.keepPartial || !late.why.empty())) {
            file.Discard();
            return false;
        }
        if (out.Waiting()) {
            if (!file.WriteWhole(out.gathered, e.attributes, existing, why))
                return notWritten();
            written = true;
        }
    }
    if (!written && !file.Commit(e.attributes, existing, why))
        return notWritten();
    if (o.verbose && !o.quiet)
        printf("%s/%s\n", root.name().c_str(), path.shown.c_str());
    return whole;
}

// A directory entry, when the patterns select it (all when there is none).
bool WriteDirectoryEntry(const Options& o, OpenArchive& a, const ExtractRoot& root, uint32_t pos,
                         const MemberDetails& d, bool read, DirectoryAttributes& directories)
{
    std::string label = "directory entry at offset " + std::to_string(a.offset + pos);
    if (!read) {
        Message(a.name + ": " + label + ": its header cannot be read again");
        return false;
    }
    if (!NameSelected(o, d.name))
        return true;
    label += " (" + MatchName(d.name, false) + ")";
    if (NamesNothing(d.name))
        return SkipNamelessDirectory(o, label);
    if (o.junkPaths)
        return true;
    Entry e;
    return EntryOf(o, a, label, d.name, d.dosDateTime, &d, e) && WriteDirectory(o, a, root, e, directories);
}

}  // namespace

bool ExtractRows(const Options& o, OpenArchive& a, const ExtractRoot& root, const std::vector<uint32_t>& rows,
                 ProgressBar& bar, DirectoryAttributes& directories, Written& written)
{
    // Directory entries go in archive order among the rows, so that a
    // directory is left (and gets its time) when the archive leaves it.
    DirectoryEntries entries(a.details, a.archive.stream());
    auto writeEntriesBefore = [&](uint32_t row) {
        entries.VisitBeforeRow(row, [&](uint32_t pos, const MemberDetails& d, bool read) {
            if (Interrupted())
                return false;
            if (!WriteDirectoryEntry(o, a, root, pos, d, read, directories))
                ++written.failed;
            return true;
        });
    };
    for (uint32_t row : rows) {
        writeEntriesBefore(row);
        if (Interrupted()) {
            Message("interrupted: row " + std::to_string(row) + " and the rows after it are not extracted");
            written.interrupted = true;
            ++written.failed;
            return true;
        }
        if (ExtractMember(o, a, root, a.session.members()[row], bar, directories))
            ++written.whole;
        else
            ++written.failed;
        // An archive that shrank or cannot be read fails every member after:
        // a read that came short or failed tells it at once, a file that
        // shrank behind the reads served from memory is looked for once,
        // after the last row.
        if ((a.archive.cutShort || a.archive.readErrno != 0 || row == rows.back()) &&
            !ArchiveFault(a.archive).empty()) {
            Message(a.name + ": extraction stopped");
            return false;
        }
    }
    writeEntriesBefore(UINT32_MAX);
    if (Interrupted() && !written.interrupted) {
        Message("interrupted: directory entries after the last row are not all extracted");
        written.interrupted = true;
        ++written.failed;
    }
    return true;
}

int RunExtract(const Options& o)
{
    OpenArchive a;
    int status = kDone;
    bool allFound = true;
    std::vector<uint32_t> rows;
    if (!OpenAndSelect(o, "extract", a, status, rows, allFound))
        return status;
    ExtractRoot root;
    std::string why;
    bool directoryEntries = !a.details.entries.empty() || !a.details.directoryEntries.empty();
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

}  // namespace lzhview
