// salvage: what can be read of a damaged archive.
#include <stdio.h>

#include <memory>

#include "commands.h"
#include "header_scan.h"
#include "signals.h"

namespace lzhview {

namespace {

// Whether the first member of an opening at a header found by the search
// fails: its header checks out, but its data do not (cut short, past the
// end of the file, or not matching its CRC-16).  Such a header is a run of
// bytes that looks like one by chance, inside the packed data of a member
// whose own header was lost, or a true header of a damaged member; either
// way the search goes on from its next byte.  A directory entry first, or
// no row at all, is no member to fail.
bool FalseStart(OpenArchive& a)
{
    if (a.session.members().empty() || a.details.rowEntry.empty() || a.details.rowEntry[0] != 0)
        return a.session.members().empty() && a.details.entries.empty();
    FdOutputStream nowhere(-1);
    Extraction x = a.session.Extract(0, nowhere.stream(), [](uint32_t) { return Interrupted(); });
    return x.resultWord != ZE_EXTRACT_OK && !x.stopped && !Interrupted();
}

// Where, in the file, the members of an opening at `offset` end: where its
// header reader stopped.  Where that lies past the end of the file, the
// last member's packed size is wrong (or the file is cut in its data): the
// search starts at that member's data, inside which the next headers may
// lie.
uint32_t OpeningEnd(const OpenArchive& a, uint32_t offset, uint64_t fileSize)
{
    uint64_t end = static_cast<uint64_t>(offset) + a.endPos;
    if (end <= fileSize || a.details.entries.empty())
        return static_cast<uint32_t>(end < fileSize ? end : fileSize);
    return offset + a.details.entries.back().dataPos;
}

// What salvage passed over.
struct Passed {
    uint64_t bytes = 0;
    uint32_t ranges = 0;
};

// Reports the bytes [from, to) as passed over, with why the search went
// past the headers at `falseStarts` inside them; `found` tells whether a
// header that checks out lies at `to`.
void ReportRange(uint32_t from, uint32_t to, const std::vector<uint32_t>& falseStarts, bool found, Passed& passed)
{
    ++passed.ranges;
    passed.bytes += to - from;
    std::string line = "skipped bytes " + std::to_string(from) + "-" + std::to_string(to - 1) + " (" +
                       std::to_string(to - from) + " bytes)";
    for (uint32_t at : falseStarts)
        line += ": the header at " + std::to_string(at) + " checks out but its member does not";
    line += found ? ", a header that checks out at " + std::to_string(to) + ", read on from there"
                  : ": no header after them checks out";
    printf("%s\n", line.c_str());
}

// salvage: every member that comes out whole, also past headers that are
// broken.  Where an opening's header reader stops (a malformed header, a
// header cut short, an end marker with more after it), the file is
// searched on for the next header that proves itself and opened again
// through the filter from there, as an archive that starts at that
// header; each opening is closed once its members are written, the first
// only at the end (it holds the file the others read).  A header found
// whose member fails is a false start: the search goes on from the byte
// after it.  The ranges passed over are reported; status 1 when there was
// one or a member failed.

}  // namespace

int RunSalvage(const Options& o)
{
    if (o.operands.size() != 1)
        return Usage("salvage takes one ARCHIVE (and -C DIR)");
    OpenArchive first;
    std::unique_ptr<OpenArchive> again;
    ExtractRoot root;
    std::string why;
    ProgressBar bar(stderr, !o.quiet);
    DirectoryAttributes directories;
    Written written;
    Passed passed;
    uint32_t offset = 0;
    uint32_t unaccounted = 0;            // where the bytes not yet read or reported begin
    std::vector<uint32_t> falseStarts;   // headers found in them whose members failed
    for (bool firstOpening = true;; firstOpening = false) {
        again.reset();
        if (!firstOpening)
            again = std::make_unique<OpenArchive>();
        OpenArchive& a = firstOpening ? first : *again;
        int status = firstOpening ? OpenAndList(o, a) : OpenAndList(o, a, &first.archive, offset);
        if (a.archive.fd < 0)
            return kArchiveFailed;   // no file to read
        if (Interrupted())
            break;
        ArchiveStream& file = first.archive;
        const bool opened = status == kDone || a.partial;
        uint32_t searchFrom = offset + 1;
        if (opened && (firstOpening || !FalseStart(a))) {
            if (root.fd() < 0 && !root.Open(o.directory, why)) {
                Message(why);
                return kArchiveFailed;
            }
            std::vector<uint32_t> rows;
            for (uint32_t row = 0; row < a.session.members().size(); ++row)
                rows.push_back(row);
            if (!ExtractRows(o, a, root, rows, bar, directories, written))
                return kArchiveFailed;
            if (written.interrupted)
                break;
            if (!firstOpening && offset > unaccounted)
                ReportRange(unaccounted, offset, falseStarts, true, passed);
            falseStarts.clear();
            uint32_t stop = OpeningEnd(a, offset, file.size);
            uint8_t mark = 1;
            // An end marker is no byte lost; what follows it may be.
            const bool endMarker = stop == offset + a.endPos && ByteAt(file, stop, mark) && mark == 0;
            unaccounted = endMarker ? stop + 1 : stop;
            searchFrom = stop + 1;
        } else if (!firstOpening) {
            falseStarts.push_back(offset);
        }
        if (searchFrom >= file.size && unaccounted >= file.size)
            break;
        uint32_t next = 0;
        if (searchFrom >= file.size || !FindProvedHeader(file, searchFrom, next)) {
            if (unaccounted < file.size)
                ReportRange(unaccounted, static_cast<uint32_t>(file.size), falseStarts, false, passed);
            break;
        }
        if (next == unaccounted && falseStarts.empty())
            printf("a header that checks out at %u, after the end marker: read on from there\n", next);
        offset = next;
    }
    again.reset();
    if (!directories.Apply(root, why)) {
        Message(o.operands[0] + ": " + why);
        ++written.failed;
    }
    if (!o.quiet)
        printf("%u %s recovered, %u failed; %llu %s skipped in %u %s\n", written.whole,
               written.whole == 1 ? "member" : "members", written.failed,
               static_cast<unsigned long long>(passed.bytes), passed.bytes == 1 ? "byte" : "bytes", passed.ranges,
               passed.ranges == 1 ? "range" : "ranges");
    fflush(stdout);
    return passed.ranges == 0 && written.failed == 0 ? kDone : kMemberFailed;
}

}  // namespace lzhview
