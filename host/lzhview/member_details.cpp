#include "member_details.h"

#include <stdlib.h>
#include <string.h>

#include "vu_dov/catalogue/header_reader.h"
#include "vu_dov/catalogue/name_text.h"

namespace lzhview {
namespace {

constexpr uint16_t kModeTypeMask = 0170000, kModeSymlink = 0120000;

// The header reader's source: the archive stream, an I/O buffer of its
// own and the position the reader counts from.
struct ReaderState {
    HeaderSource source = {};

    explicit ReaderState(VwStream* archive)
    {
        source.input = archive;
        source.ioBuffer = static_cast<uint8_t*>(calloc(1, kIoBufferSize));
    }
    ~ReaderState() { free(source.ioBuffer); }
    ReaderState(const ReaderState&) = delete;
    ReaderState& operator=(const ReaderState&) = delete;
    bool ok() const { return source.ioBuffer != nullptr; }
};

// What the header record holds beyond the filter's columns.
void TakeHeaderExtras(const LzhHeader& hdr, MemberDetails& d)
{
    d.hasCrc = hdr.hasDataCrc != 0;
    d.crc = hdr.dataCrc;
    d.hasSystem = hdr.hasOsByte != 0;
    d.system = hdr.osByte;
    d.hasUnixTime = hdr.hasUnixTime != 0;
    d.unixTime = hdr.unixTime;
    d.hasUnixMode = hdr.hasUnixMode != 0;
    d.unixMode = hdr.unixMode;
    d.hasOwner = hdr.hasUnixOwner != 0;
    d.uid = hdr.unixUid;
    d.gid = hdr.unixGid;
}

// The filter's rule for a directory entry, which gives no row: its name's
// last character is a backslash (by UTF-8 characters in a UTF-8 name).
bool IsDirectoryEntryName(const CharValues& name)
{
    return EndsInBackslash(BytesOf(name).c_str());
}

// Where the '|' of `name|target` is in the name's bytes (npos for none):
// the first '|' character, by UTF-8 characters in a UTF-8 name, where a
// '|' byte is always one.
size_t LinkBarAt(const char* name)
{
    const uint8_t* text = reinterpret_cast<const uint8_t*>(name);
    const uint32_t length = static_cast<uint32_t>(strlen(name));
    if (IsUtf8BeyondAscii(text, length)) {
        const char* bar = strchr(name, '|');
        return bar != nullptr ? static_cast<size_t>(bar - name) : MemberDetails::npos;
    }
    for (uint32_t at = 0; at < length;) {
        const uint32_t start = at;
        if (NextCharacter(text, length, &at) == '|')
            return start;
    }
    return MemberDetails::npos;
}

// What kind of entry: a name ending in a backslash character is a
// directory entry; a name with a '|' character is a link when the method
// is the one of entries without data, -lhd-, or the mode says link; a
// -lhd- entry otherwise is a directory.
void Classify(const char* reportedName, MemberDetails& d)
{
    d.name = CharValuesOf(reportedName);
    bool noData = strcmp(d.method, "-lhd-") == 0;
    bool modeLink = d.hasUnixMode && (d.unixMode & kModeTypeMask) == kModeSymlink;
    d.linkAt = LinkBarAt(reportedName);
    if (IsDirectoryEntryName(d.name))
        d.kind = EntryKind::Directory;
    else if (d.linkAt != MemberDetails::npos && (noData || modeLink))
        d.kind = EntryKind::Symlink;
    else if (noData)
        d.kind = EntryKind::Directory;
    if (d.kind != EntryKind::Symlink)
        d.linkAt = MemberDetails::npos;
}

}  // namespace

CharValues MemberDetails::LinkName() const
{
    return linkAt == npos ? name : CharValuesOf(BytesOf(name).substr(0, linkAt));
}

CharValues MemberDetails::LinkTarget() const
{
    return linkAt == npos ? CharValues() : CharValuesOf(BytesOf(name).substr(linkAt + 1));
}

const MemberDetails* ArchiveDetails::ForRow(uint32_t row) const
{
    if (row >= rowEntry.size() || rowEntry[row] < 0)
        return nullptr;
    return &entries[static_cast<size_t>(rowEntry[row])];
}

namespace {

// Reads the headers of `archive` one after the other from `from`, with the
// filter's header reader, until it reads none (the end, a cut or refused
// header) or a header's next position does not lie beyond it; `visit`
// gets each header read and its offset.  Where the walk stopped.  The
// stream is left where it stood: the filter may count on that.
template <typename Visit>
uint32_t WalkHeaders(VwStream* archive, uint32_t from, Visit visit)
{
    ReaderState reader(archive);
    if (!reader.ok())
        return from;
    uint32_t wasAt = VwBlockTell(archive);
    LzhHeader hdr;
    uint32_t pos = from;
    for (;;) {
        reader.source.curPos = pos;
        if (VwBlockSeek(archive, static_cast<int32_t>(pos), kSeekFromStart) != 0 ||
            ReadLzhHeader(&hdr, &reader.source) != kHeaderRead || hdr.nextPos <= pos)
            break;
        visit(hdr, pos);
        pos = hdr.nextPos;
    }
    if (wasAt != 0xFFFFFFFFu)
        VwBlockSeek(archive, static_cast<int32_t>(wasAt), kSeekFromStart);
    return pos;
}

// The details of the header `hdr` read at `pos`.
void DetailsOf(const LzhHeader& hdr, uint32_t pos, MemberDetails& d)
{
    d.headerPos = pos;
    d.dataPos = hdr.dataPos;
    d.nextPos = hdr.nextPos;
    memcpy(d.method, hdr.method, sizeof d.method);
    d.packedSize = hdr.nextPos >= hdr.dataPos ? hdr.nextPos - hdr.dataPos : 0;
    d.originalSize = hdr.originalSize;
    d.level = hdr.level;
    d.dosDateTime = static_cast<uint32_t>(hdr.dosDate) << 16 | hdr.dosTime;
    d.osName = hdr.osName;
    TakeHeaderExtras(hdr, d);
    Classify(hdr.name, d);
}

}  // namespace

void ReadDetails(VwStream* archive, uint32_t start, const std::vector<Member>& rows, ArchiveDetails& out)
{
    out = ArchiveDetails();
    out.rowEntry.assign(rows.size(), -1);
    out.entries.reserve(rows.size() + 1);
    size_t nextRow = 0;
    bool matching = true;
    WalkHeaders(archive, start, [&](const LzhHeader& hdr, uint32_t pos) {
        MemberDetails d;
        DetailsOf(hdr, pos, d);
        if (IsDirectoryEntryName(d.name)) {
            out.directoryEntries.push_back(pos);
            return;
        }
        if (matching && nextRow < rows.size()) {
            const Member& m = rows[nextRow];
            if (m.hasName && m.name == d.name && m.size == d.originalSize) {
                d.row = static_cast<int32_t>(nextRow);
                out.rowEntry[nextRow] = static_cast<int32_t>(out.entries.size());
                ++nextRow;
            } else {
                matching = false;
            }
        }
        out.entries.push_back(std::move(d));
    });
    out.complete = matching && nextRow == rows.size();
}

struct DetailsReader::State {
    explicit State(VwStream* stream) : archive(stream), reader(stream) {}
    VwStream* archive;
    ReaderState reader;
};

DetailsReader::DetailsReader(VwStream* archive) : state_(new State(archive)) {}

DetailsReader::~DetailsReader()
{
    delete state_;
}

bool DetailsReader::Read(uint32_t pos, MemberDetails& out)
{
    if (!state_->reader.ok())
        return false;
    VwStream* archive = state_->archive;
    uint32_t wasAt = VwBlockTell(archive);
    LzhHeader hdr;
    state_->reader.source.curPos = pos;
    bool read = VwBlockSeek(archive, static_cast<int32_t>(pos), kSeekFromStart) == 0 &&
                ReadLzhHeader(&hdr, &state_->reader.source) == kHeaderRead;
    if (wasAt != 0xFFFFFFFFu)
        VwBlockSeek(archive, static_cast<int32_t>(wasAt), kSeekFromStart);
    if (!read)
        return false;
    out = MemberDetails();
    DetailsOf(hdr, pos, out);
    return true;
}

bool DirectoryEntries::Next(uint32_t limit, uint32_t& pos, MemberDetails& d, bool& read)
{
    const std::vector<uint32_t>& named = details_.directoryEntries;
    const std::vector<MemberDetails>& others = details_.entries;
    while (other_ < others.size() && (others[other_].row >= 0 || others[other_].kind != EntryKind::Directory))
        ++other_;
    uint32_t namedAt = named_ < named.size() ? named[named_] : UINT32_MAX;
    uint32_t otherAt = other_ < others.size() ? others[other_].headerPos : UINT32_MAX;
    pos = std::min(namedAt, otherAt);
    if (pos >= limit || pos == UINT32_MAX)
        return false;
    if (otherAt < namedAt) {
        d = others[other_++];
        read = true;
    } else {
        ++named_;
        read = reader_.Read(pos, d);
    }
    return true;
}

uint32_t HeadersEnd(VwStream* archive, uint32_t from)
{
    return WalkHeaders(archive, from, [](const LzhHeader&, uint32_t) {});
}

const char* SystemName(uint8_t system)
{
    switch (system) {
    case 'M': return "MS-DOS";
    case 'U': return "Unix";
    case '2': return "OS/2";
    case '9': return "OS-9";
    case 'K': return "OS/68K";
    case '3': return "OS/386";
    case 'H': return "Human68k";
    case 'C': return "CP/M";
    case 'F': return "FLEX";
    case 'm': return "Macintosh";
    case 'R': return "Runser";
    case 'T': return "TownsOS";
    case 'X': return "XOSK";
    case 'A': return "Amiga";
    case 'J': return "Java";
    case 'w': return "Windows 95";
    case 'W': return "Windows NT";
    default: return "unknown";
    }
}

}  // namespace lzhview
