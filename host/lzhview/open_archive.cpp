// The archive opened and listed through the filter, and the warnings of
// what its headers say that the rows do not.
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
    WarnOfWhatTheRowsHide(o, a);
    if (!a.listed)
        return fail(a.name + ": " + ListFailure(a.session, a.archive),
                    a.session.stoppedByHost() ? kMemberFailed : kArchiveFailed);
    return kDone;
}

}  // namespace lzhview
