// Member headers of levels 0, 1, 2 and 3.
//
// Every header begins with the same 21 bytes (little-endian throughout):
//
//   0     levels 0, 1: header bytes after offset 1; level 2: size, low byte
//   1     levels 0, 1: checksum; level 2: size, high byte
//   2-6   method, such as "-lh5-"
//   7-10  packed size (level 1: including the extended headers)
//   11-14 original size
//   15-18 levels 0, 1: DOS time, DOS date; level 2: UNIX time
//   19    attribute (not used)
//   20    header level
//
// Levels 0 and 1 go on with the name length N at 21 and the name at 22;
// what follows the name depends on D = byte 0 - N (see ReadNameAndTail).
// Level 2 goes on with the data CRC at 21, the system byte at 23 and the
// size of the first extended header at 24; the extended headers start at
// 26.  Each extended header is a type byte, its data and the 16-bit size
// of the next one (0 ends the chain); a size counts the whole extended
// header.
//
// Level 3 is level 2 with 32-bit sizes: bytes 0-1 hold 4, the width of its
// size fields; the header's size is at 24, the size of the first extended
// header at 28, and the extended headers, each ending in the 32-bit size
// of the next, start at 32.
//
// Besides what the listing and the extraction need, the header record
// keeps what the reader reads anyway and a host that lists more columns
// wants: the system byte, the Unix time, mode and owner.  They come from
// bytes already in the I/O buffer or in an extended header being read;
// nothing more is read for them.
#include "header_reader.h"

#include <string.h>

#include "crc16.h"
#include "dos_time.h"
#include "name_text.h"

namespace {

enum {
    kSizeBytes = 2,              // bytes 0-1, read first
    kCommonBytes = 22,           // what every header has: up to the level byte and one more
    kLevel2FixedBytes = 26,      // level 2 through the size of the first extended header
    kExtBufferBytes = 100,       // largest extended header read whole
    kNameChars = 256,
};

// Tail lengths D of a level-0/1 header (bytes after the name, plus 20).
enum {
    kTailNone = 20,
    kTailCrc = 22,
    kTailCrcSystem = 23,
    kTailCrcSystemExt = 25,
    kTailCrcUnixArea = 34,
};

enum {
    kExtHeaderCrc = 0x00,
    kExtFileName = 0x01,
    kExtDirName = 0x02,
    kExtUnixMode = 0x50,     // 16-bit mode
    kExtUnixOwner = 0x51,    // 16-bit group id, 16-bit user id
    kExtUnixTime = 0x54,     // 32-bit seconds since 1970
};

const char kMsdos[] = "MSDOS";
const char kUnix[] = "UNIX";
const char kUnknown[] = "Unknown";

void SetOsName(LzhHeader* hdr, const char* name)
{
    strcpy(hdr->osName, name);
}

// The originating system byte, kept as it is and named: "M" MS-DOS, "U"
// UNIX, anything else unknown.
void SetOsFromByte(LzhHeader* hdr, uint8_t system)
{
    hdr->osByte = system;
    hdr->hasOsByte = 1;
    SetOsName(hdr, system == 'M' ? kMsdos : system == 'U' ? kUnix : kUnknown);
}

void SetUnixTime(LzhHeader* hdr, uint32_t seconds)
{
    hdr->unixTime = seconds;
    hdr->hasUnixTime = 1;
}

void SetUnixMode(LzhHeader* hdr, uint16_t mode)
{
    hdr->unixMode = mode;
    hdr->hasUnixMode = 1;
}

void SetUnixOwner(LzhHeader* hdr, uint16_t uid, uint16_t gid)
{
    hdr->unixUid = uid;
    hdr->unixGid = gid;
    hdr->hasUnixOwner = 1;
}

void SetDataCrc(LzhHeader* hdr, uint16_t crc)
{
    hdr->dataCrc = crc;
    hdr->hasDataCrc = 1;
}

// Levels 0 and 1: byte 1 is the sum of the header bytes from offset 2 on,
// modulo 256.
bool ChecksumIsRight(const uint8_t* header, uint32_t length)
{
    uint8_t sum = 0;
    for (uint32_t i = kSizeBytes; i < length; ++i)
        sum = static_cast<uint8_t>(sum + header[i]);
    return sum == header[1];
}

// Level 2: the offset of the data of the first header-CRC extended header
// (type 0x00, at least its two CRC bytes) in the chain inside the header's
// `length` bytes, or 0 when there is none.
uint32_t HeaderCrcOffset(const uint8_t* header, uint32_t length)
{
    uint32_t at = kLevel2FixedBytes;
    uint32_t size = length >= kLevel2FixedBytes ? LoadLe16(header, kLevel2FixedBytes - 2) : 0;
    while (size >= 3 && at + size <= length) {
        if (header[at] == kExtHeaderCrc && size >= 5)
            return at + 1;
        uint32_t next = LoadLe16(header, static_cast<uint16_t>(at + size - 2));
        at += size;
        size = next;
    }
    return 0;
}

// The CRC-16 `crc` carried on over `count` header bytes that begin at
// offset `from` of the header, the two bytes at offset crcAt taken as
// zeros.
uint16_t HeaderCrcOver(uint16_t crc, const uint8_t* bytes, uint32_t from, uint32_t count, uint32_t crcAt)
{
    static const uint8_t kZero[1] = {0};
    for (uint32_t i = 0; i < count;) {
        uint32_t pos = from + i;
        if (pos == crcAt || pos == crcAt + 1) {
            crc = UpdateCrc16(crc, kZero, 1);
            ++i;
            continue;
        }
        uint32_t run = count - i;
        if (pos < crcAt && crcAt - pos < run)
            run = crcAt - pos;
        crc = UpdateCrc16(crc, bytes + i, run);
        i += run;
    }
    return crc;
}

// Reads `count` bytes into `to`; true when the read succeeded and exactly
// that many arrived.
bool ReadWhole(const HeaderSource* src, uint8_t* to, uint16_t count)
{
    if (count == 0)
        return true;
    uint16_t delivered = 0;
    return VwBlockRead(src->input, to, count, &delivered) == 0 && delivered == count;
}

// ReadWhole into the I/O buffer at `offset`.
bool ReadExactly(const HeaderSource* src, uint16_t offset, uint16_t count)
{
    return ReadWhole(src, src->ioBuffer + offset, count);
}

void SkipInput(const HeaderSource* src, int32_t bytes)
{
    if (bytes != 0)
        VwBlockSeek(src->input, bytes, kSeekFromCurrent);
}

// Appends `length` bytes of text (up to a NUL) to `name`, keeping it at
// most 256 characters.
void AppendToName(char* name, const uint8_t* text, uint32_t length)
{
    uint32_t used = static_cast<uint32_t>(strlen(name));
    for (uint32_t i = 0; i < length && text[i] != 0 && used < kNameChars; ++i)
        name[used++] = static_cast<char>(text[i]);
    name[used] = 0;
}

// The directory text of a header's directory extended headers, kept while
// the chain is read and put in front of the name after it (JoinPath): the
// file name may come later in the chain, and how the characters of the
// whole name go decides whether the text ends in a separator.
struct DirectoryText {
    char text[kNameChars + 1];   // 0xFF and "/" turned into backslashes
    uint32_t length;
    bool closed;                 // the text ended in 0xFF, its own separator
};

// Puts `front` (frontLength bytes, `closed` as in DirectoryText) in front
// of `path`, with a backslash between the two unless the text already ends
// in a separator: its last byte was 0xFF, or its last character is a
// backslash, by UTF-8 characters where the joined text is UTF-8 beyond
// ASCII and by Shift_JIS characters otherwise.  The result is cut at 256
// characters.
void JoinPath(char* path, const char* front, uint32_t frontLength, bool closed)
{
    if (frontLength == 0)
        return;
    char joined[kNameChars + 1];
    memcpy(joined, front, frontLength);
    joined[frontLength] = 0;
    AppendToName(joined, reinterpret_cast<const uint8_t*>(path), kNameChars);
    const uint8_t* text = reinterpret_cast<const uint8_t*>(joined);
    const bool utf8 = IsUtf8BeyondAscii(text, static_cast<uint32_t>(strlen(joined)));
    if (!closed && !EndsInBackslashAs(text, frontLength, utf8)) {
        joined[frontLength] = 0;
        AppendToName(joined, reinterpret_cast<const uint8_t*>("\\"), 1);
        AppendToName(joined, reinterpret_cast<const uint8_t*>(path), kNameChars);
    }
    memcpy(path, joined, sizeof joined);
}

// A directory extended header's text (0xFF or "/" separating directories,
// up to a NUL) joins `dir`; a later one goes in front of an earlier one.
void KeepDirectory(DirectoryText* dir, const uint8_t* data, uint32_t length)
{
    char text[kNameChars + 1];
    uint32_t used = 0;
    bool closed = false;
    for (uint32_t i = 0; i < length && data[i] != 0 && used < kNameChars; ++i) {
        closed = data[i] == 0xFF;
        text[used++] = data[i] == 0xFF || data[i] == '/' ? '\\' : static_cast<char>(data[i]);
    }
    text[used] = 0;
    if (dir->length != 0) {
        JoinPath(dir->text, text, used, closed);
        dir->length = static_cast<uint32_t>(strlen(dir->text));
        return;
    }
    memcpy(dir->text, text, used + 1);
    dir->length = used;
    dir->closed = closed;
}

// The data of a file-name or directory extended header: the name joins
// hdr->name, a directory's text `dir`.
void ActOnExtHeader(LzhHeader* hdr, DirectoryText* dir, uint8_t type, const uint8_t* data, uint32_t length)
{
    if (type == kExtFileName)
        AppendToName(hdr->name, data, length);
    else if (type == kExtDirName)
        KeepDirectory(dir, data, length);
}

// The `length` data bytes of a Unix mode, owner or time extended header
// whose data holds its field: the field is kept (a later one of a type
// replaces an earlier one).
void KeepUnixField(LzhHeader* hdr, uint8_t type, const uint8_t* data, uint32_t length)
{
    if (type == kExtUnixMode && length >= 2)
        SetUnixMode(hdr, LoadLe16(data, 0));
    else if (type == kExtUnixOwner && length >= 4)
        SetUnixOwner(hdr, LoadLe16(data, 2), LoadLe16(data, 0));
    else if (type == kExtUnixTime && length >= 4)
        SetUnixTime(hdr, LoadLe32(data, 0));
}

// One extended header of `size` bytes at the current input position,
// its next-size field `sizeBytes` wide (2, or 4 at level 3): acts on its
// type (a directory's text goes to `dir`) and sets *nextSize to the size
// of the next one.  One of up to 100 bytes is read whole.  A longer one is
// read in parts: its type byte; for a file name or a directory the first
// 256 bytes of its data, as much as a name holds, and any other type is
// not acted on; the rest is skipped, then its next-size field is read.
// One shorter than a type byte and a size field ends the chain.  *type
// receives its type byte.  False when a read failed or came short: the
// header is cut there.
bool ReadOneExtHeader(LzhHeader* hdr, DirectoryText* dir, const HeaderSource* src, uint32_t size, uint32_t sizeBytes,
                      uint32_t* nextSize, uint8_t* type)
{
    uint8_t ext[1 + kNameChars];
    memset(ext, 0, sizeof ext);
    *nextSize = 0;
    *type = 0xFF;
    if (size <= kExtBufferBytes) {
        if (!ReadWhole(src, ext, static_cast<uint16_t>(size)))
            return false;
        *type = size != 0 ? ext[0] : 0xFF;
        if (size < 1 + sizeBytes)
            return true;
        const uint32_t dataBytes = size - 1 - sizeBytes;
        ActOnExtHeader(hdr, dir, ext[0], ext + 1, dataBytes);
        KeepUnixField(hdr, ext[0], ext + 1, dataBytes);
        const uint16_t nextAt = static_cast<uint16_t>(size - sizeBytes);
        *nextSize = sizeBytes == 2 ? LoadLe16(ext, nextAt) : LoadLe32(ext, nextAt);
        return true;
    }
    if (!ReadWhole(src, ext, 1))
        return false;
    *type = ext[0];
    uint32_t dataBytes = size - 1 - sizeBytes;
    uint32_t kept = 0;
    if (ext[0] == kExtFileName || ext[0] == kExtDirName) {
        kept = dataBytes < kNameChars ? dataBytes : static_cast<uint32_t>(kNameChars);
        if (!ReadWhole(src, ext + 1, static_cast<uint16_t>(kept)))
            return false;
        ActOnExtHeader(hdr, dir, ext[0], ext + 1, kept);
    }
    SkipInput(src, static_cast<int32_t>(dataBytes - kept));
    uint8_t sizeField[4] = {0, 0, 0, 0};
    if (!ReadWhole(src, sizeField, static_cast<uint16_t>(sizeBytes)))
        return false;
    *nextSize = sizeBytes == 2 ? LoadLe16(sizeField, 0) : LoadLe32(sizeField, 0);
    return true;
}

// Bytes 2-20, the same in every level.
void ReadCommonFields(LzhHeader* hdr, const uint8_t* buf)
{
    hdr->headerSize = buf[0];
    memcpy(hdr->method, buf + 2, 5);
    hdr->method[5] = 0;
    hdr->packedSize = LoadLe32(buf, 7);
    hdr->originalSize = LoadLe32(buf, 11);
    hdr->dosTime = LoadLe16(buf, 15);
    hdr->dosDate = LoadLe16(buf, 17);
    hdr->level = buf[20];
}

// The 12-byte system area after the CRC of a level-0/1 header with D = 34:
//   0     system byte ("U"; the system is taken as UNIX whatever it holds)
//   1     version
//   2-5   time, seconds since 1970
//   6-7   mode
//   8-9   user id
//   10-11 group id
// A zero time or mode stands for none (some archivers leave the area
// zeros).  Ids of 0 are a true owner, root, so zeros cannot say none: the
// ids are kept only along with a mode.
void ReadUnixArea(LzhHeader* hdr, const uint8_t* area)
{
    uint32_t seconds = LoadLe32(area, 2);
    uint16_t mode = LoadLe16(area, 6);
    if (seconds != 0)
        SetUnixTime(hdr, seconds);
    if (mode != 0) {
        SetUnixMode(hdr, mode);
        SetUnixOwner(hdr, LoadLe16(area, 8), LoadLe16(area, 10));
    }
}

// Levels 0 and 1 after the common fields: the name, then a tail chosen by
// D = byte 0 - N (the CRC-16 is that of the member's bytes):
//   20  nothing
//   22  CRC-16
//   23  CRC-16, system byte
//   25  CRC-16, system byte, size of the first extended header
//   34  CRC-16, 12-byte system area of a UNIX archiver (ReadUnixArea)
// At level 0 any other D above 23 is the CRC-16 and the system byte
// followed by an area of that system's own, which is skipped (OS-9
// archivers write D = 44, OS-9/68k ones D = 38).  Any other D is a format
// error.
int32_t ReadNameAndTail(LzhHeader* hdr, const HeaderSource* src)
{
    const uint8_t* buf = src->ioBuffer;
    uint8_t nameLength = buf[21];
    memcpy(hdr->name, buf + 22, nameLength);
    hdr->name[nameLength] = 0;
    int32_t tail = static_cast<int32_t>(buf[0]) - nameLength;
    uint16_t crc = LoadLe16(buf, static_cast<uint16_t>(22 + nameLength));
    switch (tail) {
    case kTailNone:
        SetOsName(hdr, kUnknown);
        break;
    case kTailCrc:
        SetDataCrc(hdr, crc);
        SetOsName(hdr, kUnknown);
        break;
    case kTailCrcSystem:
        SetDataCrc(hdr, crc);
        SetOsFromByte(hdr, buf[24 + nameLength]);
        break;
    case kTailCrcSystemExt:
        SetDataCrc(hdr, crc);
        SetOsFromByte(hdr, buf[24 + nameLength]);
        hdr->extSize = LoadLe16(buf, static_cast<uint16_t>(25 + nameLength));
        break;
    case kTailCrcUnixArea:
        SetDataCrc(hdr, crc);
        SetOsFromByte(hdr, 'U');
        ReadUnixArea(hdr, buf + 24 + nameLength);
        break;
    default:
        if (hdr->level != 0 || tail < kTailCrcSystem)
            return kHeaderBad;
        SetDataCrc(hdr, crc);
        SetOsFromByte(hdr, buf[24 + nameLength]);
        break;
    }
    return kHeaderRead;
}

// The rest of a level-0/1 header, whose byte 0 counts the bytes after
// offset 1; `common` bytes of offsets 2-21 have arrived.  Results as for
// ReadLzhHeader.
int32_t ReadLevel01(LzhHeader* hdr, const HeaderSource* src, uint32_t start, uint16_t common)
{
    uint8_t* buf = src->ioBuffer;
    uint16_t bodyBytes = buf[0];
    if (bodyBytes == 0)
        return kHeaderEndOfArchive;
    if (bodyBytes >= kCommonBytes - kSizeBytes) {
        if (common != kCommonBytes - kSizeBytes)
            return kHeaderEndOfArchive;
        if (!ReadExactly(src, kCommonBytes, bodyBytes - (kCommonBytes - kSizeBytes)))
            return kHeaderEndOfArchive;
    } else {
        // The header ended before offset 21: what was read past it is not
        // part of it.
        if (common < bodyBytes)
            return kHeaderEndOfArchive;
        memset(buf + kSizeBytes + bodyBytes, 0, kCommonBytes - kSizeBytes - bodyBytes);
    }
    if (!LooksLikeHeader(buf) || !ChecksumIsRight(buf, kSizeBytes + bodyBytes))
        return kHeaderBad;
    ReadCommonFields(hdr, buf);
    int32_t result = ReadNameAndTail(hdr, src);
    if (result != kHeaderRead)
        return result;

    hdr->dataPos = start + kSizeBytes + bodyBytes;
    hdr->nextPos = start + hdr->headerSize + hdr->packedSize + kSizeBytes;
    if (hdr->extSize != 0)
        return ReadLzhExtHeader(hdr, src);
    return kHeaderRead;
}

// Bytes 2-23 of levels 2 and 3: the common fields, the date-time from the
// Unix time at 15, the data CRC at 21 and the system byte at 23.
void ReadLevel2Fields(LzhHeader* hdr, const uint8_t* buf)
{
    ReadCommonFields(hdr, buf);
    uint32_t dateTime = 0;
    SecToDateTime(LoadLe32(buf, 15), &dateTime);
    hdr->dosDate = static_cast<uint16_t>(dateTime >> 16);
    hdr->dosTime = static_cast<uint16_t>(dateTime);
    SetUnixTime(hdr, LoadLe32(buf, 15));
    SetDataCrc(hdr, LoadLe16(buf, 21));
    SetOsFromByte(hdr, buf[23]);
}

// The rest of a level-2 header, read by its own 16-bit size.  The reader
// never reads past the header; the packed data starts at the later of the
// header's end and the end of its extended-header chain (some archivers
// pad the header after the chain, some write a size short of it), and the
// next header follows the packed data.
int32_t ReadLevel2(LzhHeader* hdr, const HeaderSource* src, uint32_t start)
{
    uint8_t* buf = src->ioBuffer;
    uint16_t size = LoadLe16(buf, 0);
    if (size > kIoBufferSize || size < kCommonBytes)
        return kHeaderBad;
    // The fixed part up to the first extended-header size is read even
    // when the size field is short of it.
    uint16_t fixedBytes = size > kLevel2FixedBytes ? size : static_cast<uint16_t>(kLevel2FixedBytes);
    if (!ReadExactly(src, kCommonBytes, fixedBytes - kCommonBytes))
        return kHeaderEndOfArchive;
    if (ProveHeader(buf, size) == kProofWrong)
        return kHeaderBad;

    ReadLevel2Fields(hdr, buf);
    hdr->extSize = LoadLe16(buf, 24);

    // Back to the first extended header, then through the chain.
    SkipInput(src, kLevel2FixedBytes - fixedBytes);
    hdr->dataPos = start + kLevel2FixedBytes;
    if (hdr->extSize != 0 && ReadLzhExtHeader(hdr, src) != kHeaderRead)
        return kHeaderEndOfArchive;
    uint32_t headerEnd = start + size;
    if (static_cast<int32_t>(headerEnd - hdr->dataPos) > 0) {
        SkipInput(src, static_cast<int32_t>(headerEnd - hdr->dataPos));
        hdr->dataPos = headerEnd;
    }
    hdr->nextPos = hdr->dataPos + hdr->packedSize;
    return kHeaderRead;
}

// The header CRC of a level-3 header of `size` bytes from `start`, whose
// header-CRC extended header has its data at offset crcAt: the header is
// read again, a piece at a time (the I/O buffer keeps its fixed part), and
// its CRC-16 with those two bytes as zeros must equal them.  The input is
// left at `resumeAt`.  Results as for ReadLzhHeader.
int32_t CheckLevel3Crc(const HeaderSource* src, uint32_t start, uint32_t size, uint32_t crcAt, uint32_t resumeAt)
{
    uint8_t piece[512];
    uint16_t crc = 0, stored = 0;
    if (VwBlockSeek(src->input, static_cast<int32_t>(start), kSeekFromStart) != 0)
        return kHeaderEndOfArchive;
    for (uint32_t done = 0; done < size;) {
        uint16_t count = static_cast<uint16_t>(size - done < sizeof piece ? size - done : sizeof piece);
        if (!ReadWhole(src, piece, count))
            return kHeaderEndOfArchive;
        for (uint32_t k = 0; k < 2; ++k)
            if (crcAt + k >= done && crcAt + k < done + count)
                stored = static_cast<uint16_t>(stored | piece[crcAt + k - done] << (8 * k));
        crc = HeaderCrcOver(crc, piece, done, count, crcAt);
        done += count;
    }
    VwBlockSeek(src->input, static_cast<int32_t>(resumeAt), kSeekFromStart);
    return crc == stored ? kHeaderRead : kHeaderBad;
}

// The rest of a level-3 header: its fixed part, then its extended headers
// one at a time, never the whole header at once.  A header of fewer than
// 32 bytes, or one that with its chain would be larger than 1 MiB, is a
// format error; an extended header of fewer than 5 bytes ends the chain.
// As at level 2 the packed data start at the later of the header's end
// and the chain's end, and the next header follows them.  A header-CRC
// extended header inside the header's size is checked (CheckLevel3Crc).
int32_t ReadLevel3(LzhHeader* hdr, const HeaderSource* src, uint32_t start)
{
    uint8_t* buf = src->ioBuffer;
    if (LoadLe16(buf, 0) != kLevel3SizeWidth)
        return kHeaderBad;
    if (!ReadExactly(src, kCommonBytes, kLevel3FixedBytes - kCommonBytes))
        return kHeaderEndOfArchive;
    const uint32_t size = LoadLe32(buf, 24);
    if (size < kLevel3FixedBytes || size > kLevel3MaxBytes)
        return kHeaderBad;

    ReadLevel2Fields(hdr, buf);
    uint32_t chainBytes = kLevel3FixedBytes;
    uint32_t crcAt = 0;
    uint32_t ext = LoadLe32(buf, 28);
    DirectoryText dir = {};
    while (ext >= 1 + kLevel3SizeWidth) {
        if (ext > kLevel3MaxBytes - chainBytes)
            return kHeaderBad;
        uint32_t next = 0;
        uint8_t type = 0;
        if (!ReadOneExtHeader(hdr, &dir, src, ext, kLevel3SizeWidth, &next, &type))
            return kHeaderEndOfArchive;
        if (type == kExtHeaderCrc && crcAt == 0 && ext >= 3 + kLevel3SizeWidth && chainBytes + 3 <= size)
            crcAt = chainBytes + 1;
        chainBytes += ext;
        ext = next;
    }
    JoinPath(hdr->name, dir.text, dir.length, dir.closed);
    hdr->dataPos = start + chainBytes;
    if (size > chainBytes) {
        SkipInput(src, static_cast<int32_t>(size - chainBytes));
        hdr->dataPos = start + size;
    }
    hdr->nextPos = hdr->dataPos + hdr->packedSize;
    if (crcAt != 0)
        return CheckLevel3Crc(src, start, size, crcAt, hdr->dataPos);
    return kHeaderRead;
}

}  // namespace

uint16_t LoadLe16(const uint8_t* buffer, uint16_t offset)
{
    return static_cast<uint16_t>(buffer[offset] | buffer[offset + 1] << 8);
}

uint32_t LoadLe32(const uint8_t* buffer, uint16_t offset)
{
    return LoadLe16(buffer, offset) | static_cast<uint32_t>(LoadLe16(buffer, static_cast<uint16_t>(offset + 2))) << 16;
}

bool MethodLooksRight(const uint8_t* bytes)
{
    return bytes[2] == '-' && bytes[3] == 'l' && bytes[6] == '-';
}

bool LooksLikeHeader(const uint8_t* bytes)
{
    return MethodLooksRight(bytes) && bytes[20] <= 2;
}

uint32_t HeaderLength(const uint8_t* bytes)
{
    if (bytes[20] != 2) {
        uint32_t bodyBytes = bytes[0];
        return bodyBytes >= kCommonBytes - kSizeBytes ? kSizeBytes + bodyBytes : 0;
    }
    uint32_t size = LoadLe16(bytes, 0);
    return size >= kLevel2FixedBytes && size <= kIoBufferSize ? size : 0;
}

HeaderProof ProveHeader(const uint8_t* header, uint32_t length)
{
    if (header[20] != 2)
        return ChecksumIsRight(header, length) ? kProofRight : kProofWrong;
    uint32_t crcAt = HeaderCrcOffset(header, length);
    if (crcAt == 0)
        return kProofNone;
    uint16_t crc = HeaderCrcOver(0, header, 0, length, crcAt);
    return crc == LoadLe16(header, static_cast<uint16_t>(crcAt)) ? kProofRight : kProofWrong;
}

bool HeaderChecksOut(const uint8_t* header, uint32_t length)
{
    return ProveHeader(header, length) == kProofRight;
}

// Reads the chain that starts with an extended header of hdr->extSize
// bytes.  For levels 0 and 1, extSize ends as the bytes of the chain (the
// packed size counts them); for level 2 it ends as 0.
// hdr->dataPos advances past every extended header read.  The directory
// text of the chain goes in front of the name once the chain is read.
//
// A level-0/1 chain lies inside the member's packed size (the next header
// follows it), so it is read only as far as that reaches: an extended
// header that would end past it is not read, the chain ends there, and it
// claims the whole packed size, leaving the member no data.  Headers of
// many members could otherwise all lead into one long chain, read again
// for each.  A level-2 chain moves the member's data, and with it the next
// header, past its own end.
//
// A read that fails or comes short cuts the header, as the end of the
// stream cuts one in its fixed part: kHeaderEndOfArchive.
int32_t ReadLzhExtHeader(LzhHeader* hdr, const HeaderSource* src)
{
    const uint32_t room = hdr->level == 2 ? UINT32_MAX : hdr->packedSize;
    uint32_t chainBytes = 0;
    uint16_t size = static_cast<uint16_t>(hdr->extSize);
    DirectoryText dir = {};
    while (size != 0 && size <= room - chainBytes) {
        uint32_t next = 0;
        uint8_t type = 0;
        if (!ReadOneExtHeader(hdr, &dir, src, size, 2, &next, &type))
            return kHeaderEndOfArchive;
        hdr->dataPos += size;
        chainBytes += size;
        size = static_cast<uint16_t>(next);
    }
    JoinPath(hdr->name, dir.text, dir.length, dir.closed);
    if (hdr->level == 2)
        hdr->extSize = 0;
    else
        hdr->extSize = size == 0 ? chainBytes : hdr->packedSize;
    return kHeaderRead;
}

// Reads one header from the current position of `input`, which curPos
// holds, into `hdr`.  0: read, and the input stands at the member's first
// packed byte; 1: format error; 2: end of the archive (a zero byte, or a
// stream that ends inside the header).
int32_t ReadLzhHeader(LzhHeader* hdr, const HeaderSource* src)
{
    uint8_t* buf = src->ioBuffer;
    memset(hdr, 0, sizeof *hdr);
    memset(buf, 0, kIoBufferSize);
    uint32_t start = src->curPos;

    uint16_t delivered = 0;
    VwBlockRead(src->input, buf, kSizeBytes, &delivered);
    if (delivered < kSizeBytes)
        return kHeaderEndOfArchive;
    // A zero byte ends the archive, unless it is the low byte of the size
    // of a level-2 header of 256, 512, ... bytes.
    if (buf[0] == 0 && buf[1] == 0)
        return kHeaderEndOfArchive;
    uint16_t common = 0;
    VwBlockRead(src->input, buf + kSizeBytes, kCommonBytes - kSizeBytes, &common);

    // Byte 20 tells the level (it reads as 0 when it did not arrive).
    int32_t result;
    const bool whole = common == kCommonBytes - kSizeBytes;
    if (LooksLikeHeader(buf) && buf[20] == 2)
        result = whole ? ReadLevel2(hdr, src, start) : kHeaderEndOfArchive;
    else if (MethodLooksRight(buf) && buf[20] == 3)
        result = whole ? ReadLevel3(hdr, src, start) : kHeaderEndOfArchive;
    else
        result = ReadLevel01(hdr, src, start, common);
    if (result != kHeaderRead)
        return result;

    for (char* c = hdr->name; *c != 0; ++c) {
        if (*c == '/')
            *c = '\\';
    }
    return kHeaderRead;
}
