// The archive opened and listed through the filter, the warnings of what
// its headers say that the rows do not, and where and why a listing ended
// before the members of the file did.
#include <string>

#include "commands.h"
#include "header_scan.h"
#include "signals.h"

namespace lzhview {

bool ByteAt(ArchiveStream& archive, uint32_t at, uint8_t& byte)
{
    return archive.ReadAt(at, &byte, 1) == 1;
}

namespace {

// What the headers say that the filter's rows do not: a name longer than
// the 256 bytes the filter delivers.
void WarnOfLongNames(OpenArchive& a)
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
}

// Where and why the listing ended before the members of the file did:
// empty when it ended with them.  It ends with them at the end of the
// file, or at an end marker after which no header that checks out lies
// (such bytes are noted unless `quiet`).  Otherwise the header reader
// stopped short of a member: the next header would lie past the end of
// the file, the file ends inside it, it is malformed (the filter's format
// error), or a header that checks out follows the end marker (an archive
// joined on, or the archive of a self-extracting file after its stub).
std::string ListingEndedEarly(OpenArchive& a, bool quiet)
{
    const uint64_t size = a.archive.size;
    const uint32_t end = a.endPos;
    const std::string atEnd = "offset " + std::to_string(a.offset + end);
    const std::vector<Member>& rows = a.session.members();
    const std::string stopped =
        rows.empty() ? "the listing stopped before the first row" : "the listing stopped after row " + std::to_string(rows.back().row);
    uint8_t mark = 0;
    if (a.listed && end == size)
        return "";
    if (a.listed && end < size && ByteAt(a.archive, end, mark) && mark == 0) {
        uint32_t found = 0;
        if (FindProvedHeader(a.archive, end + 1, found))
            return "a header that checks out lies at offset " + std::to_string(a.offset + found) +
                   ", after the end marker at " + atEnd + ": the members from there on are not read";
        if (!quiet && size > end + 1)
            Message("note: " + a.name + ": " + std::to_string(size - end - 1) + " bytes after the end marker at " +
                    atEnd + " hold no member header");
        return "";
    }
    return NoHeaderText(WhyNoHeader(a.archive, end), a.offset + end, size) + "; " + stopped;
}

}  // namespace

int OpenAndList(const Options& o, OpenArchive& a, const ArchiveStream* whole, uint32_t offset)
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
    ReadDetails(a.archive.stream(), a.session.firstHeaderPos(), a.session.members(), a.details);
    a.endPos = HeadersEnd(a.archive.stream(), a.session.resumePos());
    WarnOfLongNames(a);
    // Where the filter reported a failure (a malformed header, a location
    // table that cannot grow, a read that failed), the rows it listed
    // before it stand.
    a.partial = a.session.failed();
    const bool malformed = a.session.failed() && ArchiveFault(a.archive).empty() &&
                           a.session.members().size() < kMostRows;
    if (!a.listed && (!malformed || o.command == Command::Salvage))
        return fail(a.name + ": " + ListFailure(a.session, a.archive),
                    a.session.stoppedByHost() || malformed ? kMemberFailed : kArchiveFailed);
    if (o.command == Command::Salvage)
        return kDone;   // salvage looks past the end itself
    std::string early = ListingEndedEarly(a, o.quiet);
    if (!early.empty()) {
        a.partial = true;
        // Rows were lost: status 1, or 2 when not one could be listed.
        const int status = a.session.members().empty() ? kArchiveFailed : kMemberFailed;
        return fail(a.name + ": " + early + " (try lzhview salvage)", status);
    }
    return kDone;
}

}  // namespace lzhview
