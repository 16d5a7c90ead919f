// The project's own LZH archive writer.  It writes member headers of
// levels 0, 1 and 2 byte for byte as described by each Member, including
// damaged ones: any method text, any level byte, any level-0/1 tail length,
// extended headers of any type in any order with sizes that may lie, size
// fields that may lie, raw packed bytes of any content.  Nothing is
// compressed here: `packed` holds the bytes exactly as they go into the
// archive (an encoder, or the bytes themselves for a stored member).
//
// Level 0/1 header written (D is `tail`, N the name length):
//   size byte N+D, checksum, method, packed size, original size,
//   DOS time, DOS date, attribute, level, N, name, then by D:
//     20 nothing   22 CRC   23 CRC, system   25 CRC, system, first ext size
//     34 CRC and the 12-byte system area `unixArea`
//     any other D above 23: CRC, system, D-23 zero bytes
//     any other D: D-20 zero bytes (none when D < 20)
//   then, for D = 25, the extended headers.
// Level 2 header written:
//   16-bit total size, method, packed size, original size, UNIX time,
//   attribute, level, CRC, system, first ext size, extended headers (the
//   header CRC first, unless left out), `padding`.
// Level 3 header written: level 2's with 32-bit sizes:
//   the 16-bit value 4, method, packed size, original size, UNIX time,
//   attribute, level, CRC, system, 32-bit total size, 32-bit first ext
//   size, extended headers (each ending in the 32-bit size of the next),
//   `padding`.
#ifndef TOOLS_LIB_ARCHIVE_WRITER_H
#define TOOLS_LIB_ARCHIVE_WRITER_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

namespace lzhtools {

using Bytes = std::vector<uint8_t>;

// The checksum of a level-0/1 header (byte 1): the sum of its bytes from
// offset 2 to the end of its base header (2 + byte 0), modulo 256.
inline uint8_t Level01Checksum(const uint8_t* header)
{
    uint8_t sum = 0;
    for (uint32_t i = 2; i < 2u + header[0]; ++i)
        sum = static_cast<uint8_t>(sum + header[i]);
    return sum;
}

// Sets byte 1 of the level-0/1 header at `header` to its checksum, as a
// test does after changing a field of a header that was written whole.
inline void FixLevel01Checksum(uint8_t* header)
{
    header[1] = Level01Checksum(header);
}

// One extended header: the type byte and its data.  Its size (type byte,
// data and the trailing next-size field) is announced by the size field
// in front of it.
struct ExtHeader {
    uint8_t type = 0;
    std::string data;
    std::optional<uint32_t> announcedSize;   // announce this size instead of the true one
};

enum : uint8_t {
    kExtHeaderCrc = 0x00,
    kExtFileName = 0x01,
    kExtDirectory = 0x02,
    kExtUnixMode = 0x50,
    kExtUnixOwner = 0x51,
    kExtUnixTime = 0x54,
};

// Level-0/1 tail lengths.
enum : int {
    kTailNone = 20,
    kTailCrc = 22,
    kTailCrcSystem = 23,
    kTailCrcSystemExt = 25,
    kTailUnix = 34,
};

struct Member {
    uint8_t level = 1;
    std::string method = "-lh0-";   // the first five bytes are written, NUL-padded
    std::string name;               // levels 0 and 1: the name field (bytes as given)
    Bytes packed;                   // the member's packed data, as written
    Bytes original;                 // the member's own bytes: default original size and CRC

    std::optional<uint32_t> packedSize;     // default: packed bytes (levels 0/1: plus the extended headers)
    std::optional<uint32_t> originalSize;   // default: original.size()
    std::optional<uint16_t> crc;            // default: CRC-16 of `original`

    uint32_t dosDateTime = 0;       // levels 0/1: DOS date in the high half, time in the low half
    uint32_t unixTime = 0;          // levels 2 and 3
    uint8_t attribute = 0x20;
    uint8_t system = 'M';
    int tail = kTailCrcSystemExt;   // levels 0/1: D, see above
    Bytes unixArea;                 // levels 0/1, D = 34: its first 12 bytes, zeros after

    std::vector<ExtHeader> ext;
    // Levels 2, 3: a header-CRC extended header (type 0x00) goes first in the
    // chain, holding the CRC-16 of the whole header with its own field as
    // zeros.  Other readers ask for it; a test that spells out a header
    // byte for byte can leave it out.
    bool headerCrc = true;
    Bytes padding;                  // levels 2, 3: bytes inside the header after the chain
    // Byte 0 (levels 0/1), bytes 0-1 (level 2) or 24-27 (level 3) instead
    // of the true size.
    std::optional<uint32_t> headerSize;
    std::optional<uint32_t> firstExtSize; // the first extended-header size field instead of the first's size
    std::optional<uint16_t> sizeWidth;    // level 3: bytes 0-1 instead of 4
    std::optional<uint8_t> checksum;      // levels 0/1: byte 1 instead of the true checksum
};

struct Archive {
    Bytes stub;                     // written before the first header (a self-extracting program)
    std::vector<Member> members;
    bool endMarker = true;          // the zero byte after the last member
};

// Where each member landed in the written archive.
struct Layout {
    std::vector<uint32_t> headerPos;
    std::vector<uint32_t> dataPos;
    uint32_t endPos = 0;            // offset of the end marker (or of the end)
};

// The header of a member whose packed data, `packedBytes` of it, is
// written apart from `packed` (what a writer that streams the data does).
Bytes MemberHeader(const Member& member, uint32_t packedBytes);

// Whether the true sizes of the member's header fit its size fields: levels
// 0/1, the name and tail in the one-byte header size; level 2, the whole
// header in its 16-bit size; every extended header in its 16-bit size
// (level 3: the header in 1 MiB, which readers hold it to).  (The writer
// writes a header that does not fit as it is, wrapped sizes and all, for
// damaged archives.)
bool HeaderFits(const Member& member);

// Appends one member (header and packed data); returns its data offset.
uint32_t AppendMember(Bytes& out, const Member& member);

Bytes WriteArchive(const Archive& archive, Layout* layout = nullptr);

// Convenience: a stored (-lh0-) member whose packed bytes are its own
// bytes.  Levels 2 and 3 carry the name in a file-name extended header.
Member StoredMember(const std::string& name, const Bytes& bytes, uint8_t level = 1);
// A member with packed bytes made by some encoder.
Member PackedMember(const std::string& method, const std::string& name, const Bytes& packed,
                    const Bytes& original, uint8_t level = 1);
// A directory entry (-lhd-).  `path` uses "/" between directories and
// ends with one, e.g. "docs/"; level 2 writes it as a directory extended
// header with 0xFF separators.
Member DirectoryMember(const std::string& path, uint8_t level = 1);

ExtHeader FileNameExt(const std::string& name);
// `path` as written: 0xFF between (and after) directories.
ExtHeader DirectoryExt(const std::string& path);
ExtHeader RawExt(uint8_t type, const std::string& data);
// The Unix extended headers: the 16-bit mode; the 16-bit group id, then
// the user id; the 32-bit seconds since 1970.
ExtHeader UnixModeExt(uint16_t mode);
ExtHeader UnixOwnerExt(uint16_t uid, uint16_t gid);
ExtHeader UnixTimeExt(uint32_t seconds);
// The 12-byte system area of a level-0/1 header with D = 34: "U", version
// 0, the 32-bit time, the 16-bit mode, user id and group id.
Bytes UnixArea(uint32_t seconds, uint16_t mode, uint16_t uid, uint16_t gid);

// The DOS date-time value of a calendar time (date in the high 16 bits).
uint32_t DosDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

Bytes ToBytes(const std::string& text);

}  // namespace lzhtools

#endif
