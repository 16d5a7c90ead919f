#include "member_details.h"

#include <stdlib.h>
#include <string.h>

#include "vu_dov/catalogue/header_reader.h"
#include "vu_dov/extract/buffers.h"

namespace lzhview {
namespace {

// Level-0/1 tail lengths D (bytes after the name, plus 20) that carry a
// CRC, a system byte, the 12-byte Unix area.
enum {
    kTailCrc = 22,
    kTailCrcSystem = 23,
    kTailCrcSystemExt = 25,
    kTailCrcUnixArea = 34,
};

// Extended headers that carry what the reader skips.
enum : uint8_t {
    kExtUnixMode = 0x50,    // 16-bit mode
    kExtUnixOwner = 0x51,   // 16-bit group id, 16-bit user id
    kExtUnixTime = 0x54,    // 32-bit seconds since 1970
};

// The longest extended-header data looked at (the fields above), and the
// longest chain walked: more than any archiver writes, and a bound on a
// chain of lying sizes.
enum { kExtDataLooked = 8, kMaxExtHeaders = 1024 };

constexpr uint16_t kModeTypeMask = 0170000, kModeSymlink = 0120000;

// The header reader's instance: the archive stream, the I/O buffer and
// the position the reader counts from.
struct ReaderState {
    LzhInstance* inst = nullptr;
    uint8_t* ioBuffer = nullptr;

    explicit ReaderState(VwStream* archive)
    {
        inst = static_cast<LzhInstance*>(calloc(1, sizeof(LzhInstance)));
        ioBuffer = static_cast<uint8_t*>(calloc(1, kIoBufferSize));
        if (inst != nullptr) {
            inst->input = reinterpret_cast<HostStream*>(archive);
            inst->ioBuffer = ioBuffer;
        }
    }
    ~ReaderState()
    {
        free(ioBuffer);
        free(inst);
    }
    ReaderState(const ReaderState&) = delete;
    ReaderState& operator=(const ReaderState&) = delete;
    bool ok() const { return inst != nullptr && ioBuffer != nullptr; }
};

// Reads `count` bytes at stream offset `pos`; true when all arrived.
bool ReadAt(HostStream* s, uint32_t pos, uint8_t* to, uint16_t count)
{
    uint16_t got = 0;
    return VwBlockSeek(s, static_cast<int32_t>(pos), kSeekFromStart) == 0 &&
           VwBlockRead(s, to, count, &got) == 0 && got == count;
}

// One extended header of `size` bytes at `pos`: the fields it carries, if
// it is one of the types above.  The size of the next one, or 0 when it
// cannot be read.
uint16_t ReadOneExt(HostStream* s, uint32_t pos, uint16_t size, MemberDetails& d)
{
    uint8_t head[1 + kExtDataLooked] = {};
    uint8_t next[2];
    uint16_t looked = size - 2u < sizeof head ? static_cast<uint16_t>(size - 2u) : sizeof head;
    if (!ReadAt(s, pos, head, looked) || !ReadAt(s, pos + size - 2u, next, 2))
        return 0;
    uint16_t dataBytes = static_cast<uint16_t>(size - 3u);
    if (head[0] == kExtUnixMode && dataBytes >= 2) {
        d.hasUnixMode = true;
        d.unixMode = get_word(head, 1);
    } else if (head[0] == kExtUnixOwner && dataBytes >= 4) {
        d.hasOwner = true;
        d.gid = get_word(head, 1);
        d.uid = get_word(head, 3);
    } else if (head[0] == kExtUnixTime && dataBytes >= 4) {
        d.hasUnixTime = true;
        d.unixTime = get_dword(head, 1);
    }
    return get_word(next, 0);
}

// The chain of extended headers that starts at `pos` with one of `size`
// bytes; it lies before the packed data, where the reader placed dataPos.
void ReadExtChain(HostStream* s, uint32_t pos, uint16_t size, MemberDetails& d)
{
    for (int n = 0; n < kMaxExtHeaders && size >= 3 && pos + size <= d.dataPos && pos + size > pos; ++n) {
        uint16_t next = ReadOneExt(s, pos, size, d);
        pos += size;
        size = next;
    }
}

// The fields of the base header (still in the reader's I/O buffer) that
// the header record does not keep; `chainStart` and `firstExt` receive
// where the extended headers begin and the size of the first.
void ReadBaseExtras(const uint8_t* buf, MemberDetails& d, uint32_t& chainStart, uint16_t& firstExt)
{
    if (d.level == 2) {
        d.hasCrc = true;
        d.crc = get_word(buf, 21);
        d.hasSystem = true;
        d.system = buf[23];
        d.hasUnixTime = true;
        d.unixTime = get_dword(buf, 15);
        chainStart = d.headerPos + 26;
        firstExt = get_word(buf, 24);
        return;
    }
    uint8_t n = buf[21];
    int32_t tail = static_cast<int32_t>(buf[0]) - n;
    uint16_t after = static_cast<uint16_t>(22 + n);
    d.hasCrc = tail == kTailCrc || tail == kTailCrcSystem || tail == kTailCrcSystemExt || tail == kTailCrcUnixArea;
    if (d.hasCrc)
        d.crc = get_word(buf, after);
    if (tail == kTailCrcSystem || tail == kTailCrcSystemExt || tail == kTailCrcUnixArea) {
        d.hasSystem = true;
        // The Unix area begins with its system byte, "U".
        d.system = tail == kTailCrcUnixArea ? static_cast<uint8_t>('U') : buf[after + 2];
    }
    if (tail == kTailCrcUnixArea) {
        // System byte, version, time, mode, user id, group id; an area
        // of zeros names no time and no mode.
        d.unixTime = get_dword(buf, static_cast<uint16_t>(after + 4));
        d.hasUnixTime = d.unixTime != 0;
        d.unixMode = get_word(buf, static_cast<uint16_t>(after + 8));
        d.hasUnixMode = d.unixMode != 0;
        d.hasOwner = true;
        d.uid = get_word(buf, static_cast<uint16_t>(after + 10));
        d.gid = get_word(buf, static_cast<uint16_t>(after + 12));
    }
    chainStart = d.headerPos + 2 + buf[0];
    firstExt = tail == kTailCrcSystemExt ? get_word(buf, static_cast<uint16_t>(after + 3)) : 0;
}

// The filter's rule for a directory entry, which gives no row: its name's
// last character is a backslash.
bool IsDirectoryEntryName(const CharValues& name)
{
    return !name.empty() && name.back() == '\\';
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
    for (size_t i = 0; i < d.name.size(); ++i)
        if (d.name[i] == '|') {
            d.linkAt = i;
            break;
        }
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
    return linkAt == npos ? name : CharValues(name.begin(), name.begin() + static_cast<ptrdiff_t>(linkAt));
}

CharValues MemberDetails::LinkTarget() const
{
    return linkAt == npos ? CharValues() : CharValues(name.begin() + static_cast<ptrdiff_t>(linkAt) + 1, name.end());
}

const MemberDetails* ArchiveDetails::ForRow(uint32_t row) const
{
    if (row >= rowEntry.size() || rowEntry[row] < 0)
        return nullptr;
    return &entries[static_cast<size_t>(rowEntry[row])];
}

void ReadDetails(VwStream* archive, uint32_t start, const std::vector<Member>& rows, ArchiveDetails& out)
{
    out = ArchiveDetails();
    out.rowEntry.assign(rows.size(), -1);
    ReaderState reader(archive);
    if (!reader.ok())
        return;
    LzhInstance* inst = reader.inst;
    HostStream* s = inst->input;
    // The filter may count on the stream standing where its last call
    // left it.
    uint32_t wasAt = VwBlockTell(s);
    LzhHeader hdr;
    uint32_t pos = start;
    size_t nextRow = 0;
    bool matching = true;
    for (;;) {
        inst->curPos = pos;
        if (VwBlockSeek(s, static_cast<int32_t>(pos), kSeekFromStart) != 0 ||
            ReadLzhHeader(&hdr, inst) != kHeaderRead || hdr.nextPos <= pos)
            break;
        MemberDetails d;
        d.headerPos = pos;
        d.dataPos = hdr.dataPos;
        d.nextPos = hdr.nextPos;
        memcpy(d.method, hdr.method, sizeof d.method);
        d.packedSize = hdr.nextPos >= hdr.dataPos ? hdr.nextPos - hdr.dataPos : 0;
        d.originalSize = hdr.originalSize;
        d.level = hdr.level;
        d.dosDateTime = static_cast<uint32_t>(hdr.dosDate) << 16 | hdr.dosTime;
        uint32_t chainStart = 0;
        uint16_t firstExt = 0;
        ReadBaseExtras(reader.ioBuffer, d, chainStart, firstExt);
        ReadExtChain(s, chainStart, firstExt, d);
        Classify(hdr.name, d);

        if (!IsDirectoryEntryName(d.name) && matching && nextRow < rows.size()) {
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
        pos = hdr.nextPos;
    }
    out.complete = matching && nextRow == rows.size();
    if (wasAt != 0xFFFFFFFFu)
        VwBlockSeek(s, static_cast<int32_t>(wasAt), kSeekFromStart);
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
