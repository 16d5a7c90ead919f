// The messages lzhview prints: how a row is named, and why an archive
// could not be opened or listed, or a member did not come out whole.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "commands.h"
#include "signals.h"
#include "vu_dov/decoders/lzh_init.h"

namespace lzhview {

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

std::string Label(const Member& m)
{
    return "row " + std::to_string(m.row) + " (" + (m.hasName ? MatchName(m.name, false) : "no name") + ")";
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
    if (m.size() >= kMostRows)
        return "the filter lists at most 32768 members; it stopped after row 32767";
    if (m.empty())
        return "malformed member header: the listing stopped before the first row";
    return "malformed member header: the listing stopped after row " + std::to_string(m.back().row);
}

namespace {

// Whether `method` is one the filter reads: the filter's own list of
// every method it extracts (the ten slots of its exported LzhInit name
// only some of them).
bool FilterReadsMethod(const char* method)
{
    for (int index = 0; index < kMethodCount; ++index)
        if (index != kMethodEmptySlot && memcmp(kMethodNames[index], method, kMethodNameBytes) == 0)
            return true;
    return false;
}

}  // namespace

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
    if (d != nullptr && !FilterReadsMethod(d->method))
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

std::string WithoutData(const OpenArchive& a, const Member& m)
{
    const MemberDetails* d = a.details.ForRow(m.row);
    if (d == nullptr || d->kind == EntryKind::File)
        return "";
    if (d->kind == EntryKind::Directory)
        return "directory, no data";
    return "symbolic link to '" + MatchName(d->LinkTarget(), false) + "', no data";
}

}  // namespace lzhview
