// salvage: what can be read of a damaged archive.
#include <stdio.h>

#include <memory>

#include "commands.h"
#include "header_scan.h"
#include "signals.h"

namespace lzhview {

namespace {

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

// The rows of an opening up to the first header that is disproved
// (HeaderDisproved: its sizes may lead anywhere), a directory entry's or
// a row's; `disproved` tells whether one was, and the position of that
// header is returned.  All of them when none is.
uint32_t TrustedEntries(OpenArchive& a, ArchiveStream& file, std::vector<uint32_t>& rows, bool& disproved)
{
    const std::vector<MemberDetails>& entries = a.details.entries;
    uint32_t at = UINT32_MAX;
    for (const MemberDetails& d : entries)
        if (HeaderDisproved(file, a.offset + d.headerPos)) {
            at = d.headerPos;
            break;
        }
    for (uint32_t pos : a.details.directoryEntries)
        if (pos < at && HeaderDisproved(file, a.offset + pos)) {
            at = pos;
            break;
        }
    disproved = at != UINT32_MAX;
    for (uint32_t row = 0; row < a.session.members().size(); ++row) {
        int32_t entry = row < a.details.rowEntry.size() ? a.details.rowEntry[row] : -1;
        if (!disproved || (entry >= 0 && entries[static_cast<size_t>(entry)].headerPos <= at))
            rows.push_back(row);
    }
    return at;
}

// salvage: every member that comes out whole, also past headers that are
// broken.  Where an opening's header reader stops (a malformed header, a
// header cut short, an end marker with more after it), the file is
// searched on for the next header that proves itself and opened again
// through the filter from there, as an archive that starts at that
// header.  The ranges passed over are reported; status 1 when there was
// one or a member failed.

}  // namespace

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
            uint32_t disprovedAt = TrustedEntries(a, file, rows, disproved);
            stop = offset + (disproved ? disprovedAt : a.endPos);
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

}  // namespace lzhview
