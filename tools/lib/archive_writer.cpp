/*
 * Serialises described members into LZH archive bytes. WriteArchive starts from the stub and
 * appends members in order; AppendMember asks MemberHeader for a header, which branches on the
 * level byte into two layouts, then adds the packed data unchanged. The Put helpers append
 * little-endian fields to one growing buffer, so the order of calls is the file format. Optional
 * fields of a Member replace computed values only in what is written, which lets a header lie
 * while its real layout stays regular. Sizes and checksums that depend on later bytes are patched
 * in afterwards.
 */
#include "archive_writer.h"

#include <algorithm>

#include "crc16.h"

namespace lzhtools {
namespace {

// Keeps only the low eight bits. The wider writers rely on this: Put16 of 0x1234 appends 34 and
// then 12, and a value too large for its field wraps.
void Put8(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
}

void Put16(Bytes& out, uint32_t v)
{
    Put8(out, v);
    Put8(out, v >> 8);
}

void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v);
    Put16(out, v >> 16);
}

void PutText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

void PutMethod(Bytes& out, const std::string& method)
{
    // Always five bytes, cut or NUL-padded, because the fixed offsets used for patching further
    // down depend on it.
    for (size_t i = 0; i < 5; ++i)
        Put8(out, i < method.size() ? static_cast<uint8_t>(method[i]) : 0);
}

enum : uint8_t { kLevel3 = 3 };

// The width of the header's size fields: 2, or 4 at level 3.
uint32_t SizeWidth(const Member& m)
{
    // Follows the level alone; a `sizeWidth` override changes the announced width, not the width
    // of the fields written.
    return m.level == kLevel3 ? 4 : 2;
}

void PutSize(Bytes& out, uint32_t v, uint32_t width)
{
    if (width == 4)
        Put32(out, v);
    else
        Put16(out, v);
}

uint32_t TrueExtSize(const ExtHeader& e, uint32_t width)
{
    // Counts the type byte, the data and the next-size field that closes the header: 5 data bytes
    // make 8 at width 2 and 10 at width 4.
    return static_cast<uint32_t>(e.data.size() + 1 + width);
}

uint32_t AnnouncedExtSize(const ExtHeader& e, uint32_t width)
{
    return e.announcedSize ? *e.announcedSize : TrueExtSize(e, width);
}

ExtHeader BinaryExt(uint8_t type, const Bytes& data)
{
    return RawExt(type, std::string(data.begin(), data.end()));
}

// The first extended-header size field of a header.
uint32_t FirstExtSize(const Member& m)
{
    // This override wins over the first header's own `announcedSize`.
    if (m.firstExtSize)
        return *m.firstExtSize;
    return m.ext.empty() ? 0 : AnnouncedExtSize(m.ext[0], SizeWidth(m));
}

// The chain after the first size field: each header followed by the size
// of the next one.
Bytes ExtChain(const Member& m)
{
    const uint32_t width = SizeWidth(m);
    Bytes out;
    for (size_t i = 0; i < m.ext.size(); ++i) {
        Put8(out, m.ext[i].type);
        PutText(out, m.ext[i].data);
        // Each size is written at the end of the preceding header, so header i carries the size of
        // i + 1, and the last one carries 0 to end the chain.
        PutSize(out, i + 1 < m.ext.size() ? AnnouncedExtSize(m.ext[i + 1], width) : 0, width);
    }
    return out;
}

uint16_t CrcOf(const Member& m)
{
    return m.crc ? *m.crc : Crc16(m.original.data(), m.original.size());
}

uint32_t OriginalSizeOf(const Member& m)
{
    return m.originalSize ? *m.originalSize : static_cast<uint32_t>(m.original.size());
}

// Bytes 2-20 of every level, with the time field given.
void PutCommon(Bytes& out, const Member& m, uint32_t packedSize, uint32_t timeField)
{
    PutMethod(out, m.method);
    Put32(out, packedSize);
    Put32(out, OriginalSizeOf(m));
    Put32(out, timeField);
    Put8(out, m.attribute);
    Put8(out, m.level);
}

// What follows the name of a level-0/1 header, chosen by D.
void PutTail(Bytes& out, const Member& m)
{
    // Each case appends tail - 20 bytes. The 20 stands for the bytes from offset 2 through the
    // name-length byte, which is why name length plus tail gives the header size byte.
    switch (m.tail) {
    case kTailNone:
        break;
    case kTailCrc:
        Put16(out, CrcOf(m));
        break;
    case kTailCrcSystem:
        Put16(out, CrcOf(m));
        Put8(out, m.system);
        break;
    case kTailCrcSystemExt:
        Put16(out, CrcOf(m));
        Put8(out, m.system);
        Put16(out, FirstExtSize(m));
        break;
    case kTailUnix: {
        enum { kUnixAreaBytes = 12 };
        Put16(out, CrcOf(m));
        Bytes area = m.unixArea;
        // Resizing a copy also cuts a longer area, so the tail stays at 2 + 12 bytes.
        area.resize(kUnixAreaBytes, 0);
        out.insert(out.end(), area.begin(), area.end());
        break;
    }
    default:
        // Past 23, the CRC and the system byte, then an area of zeros (an
        // OS-9 archiver's area, say); below, zeros.
        if (m.tail > kTailCrcSystem) {
            // A tail of 30, for example, gets 2 CRC bytes, 1 system byte and 7 zeros, 10 in all.
            Put16(out, CrcOf(m));
            Put8(out, m.system);
            out.insert(out.end(), static_cast<size_t>(m.tail - kTailCrcSystem), 0);
        } else if (m.tail > kTailNone) {
            out.insert(out.end(), static_cast<size_t>(m.tail - kTailNone), 0);
        }
        break;
    }
}

Bytes Level01Header(const Member& m, uint32_t packedBytes)
{
    // With any other tail there is no size field to lead into a chain, so the member's extended
    // headers are not written.
    Bytes chain = m.tail == kTailCrcSystemExt ? ExtChain(m) : Bytes();
    // At these levels the default packed size counts the chain as well as the data, since the
    // chain lies outside the base header.
    uint32_t packedSize = m.packedSize ? *m.packedSize : static_cast<uint32_t>(packedBytes + chain.size());
    Bytes out;
    Put8(out, m.headerSize ? *m.headerSize : m.name.size() + m.tail);
    Put8(out, 0);   // checksum, below
    PutCommon(out, m, packedSize, m.dosDateTime);   // time at 15, date at 17
    Put8(out, m.name.size());
    PutText(out, m.name);
    PutTail(out, m);
    // Must come after the tail is written, as the sum runs over the finished base header, and
    // before the chain, which is not part of it.
    out[1] = m.checksum ? *m.checksum : Level01Checksum(out.data());
    out.insert(out.end(), chain.begin(), chain.end());
    return out;
}

// Levels 2 and 3: the size fields (bytes 0-1 at level 2; the width 4 in
// bytes 0-1 and the size at 24 at level 3) are filled in at the end, and
// then the header CRC.
Bytes Level23Header(const Member& described, uint32_t packedBytes)
{
    const bool level3 = described.level == kLevel3;
    const size_t headerCrcAt = level3 ? 33 : 27;   // the data of the first extended header
    const size_t sizeAt = level3 ? 24 : 0;
    // A copy, because the header-CRC entry is inserted into the chain; the size fields and
    // ExtChain below must see it in first place.
    Member m = described;
    if (m.headerCrc)
        m.ext.insert(m.ext.begin(), RawExt(kExtHeaderCrc, std::string(2, '\0')));
    uint32_t packedSize = m.packedSize ? *m.packedSize : packedBytes;
    Bytes out;
    // At level 2 these two bytes are a placeholder for the total size; at level 3 they are final.
    Put16(out, level3 ? (m.sizeWidth ? *m.sizeWidth : 4) : 0);
    PutCommon(out, m, packedSize, m.unixTime);
    Put16(out, CrcOf(m));
    Put8(out, m.system);
    if (level3)
        Put32(out, 0);   // size, below
    PutSize(out, FirstExtSize(m), SizeWidth(m));
    Bytes chain = ExtChain(m);
    out.insert(out.end(), chain.begin(), chain.end());
    out.insert(out.end(), m.padding.begin(), m.padding.end());
    uint32_t size = m.headerSize ? *m.headerSize : static_cast<uint32_t>(out.size());
    // Patched before the CRC is taken, so that the CRC covers the real size bytes while its own
    // field still holds zeros.
    for (size_t i = 0; i < (level3 ? 4u : 2u); ++i)
        out[sizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
    if (m.headerCrc) {
        // The CRC covers the header up to its declared size (where that lies
        // inside what is written).
        uint16_t headerCrc = Crc16(out.data(), std::min<size_t>(size, out.size()));
        out[headerCrcAt] = static_cast<uint8_t>(headerCrc);
        out[headerCrcAt + 1] = static_cast<uint8_t>(headerCrc >> 8);
    }
    return out;
}

}  // namespace

Bytes MemberHeader(const Member& member, uint32_t packedBytes)
{
    // Levels other than 2 and 3 (0, 1, and damaged level bytes) use the
    // level-0/1 layout.
    if (member.level == 2 || member.level == kLevel3)
        return Level23Header(member, packedBytes);
    return Level01Header(member, packedBytes);
}

bool HeaderFits(const Member& m)
{
    // The packed size passed does not matter here, since its field has a fixed width and the
    // header's length stays the same.
    if (m.level == kLevel3)
        return MemberHeader(m, 0).size() <= (1u << 20);
    for (const ExtHeader& e : m.ext)
        if (e.data.size() + 3 > UINT16_MAX)
            return false;
    if (m.level == 2)
        return MemberHeader(m, 0).size() <= UINT16_MAX;
    // With the default tail of 25, names of up to 230 bytes fit.
    return m.name.size() + static_cast<size_t>(m.tail) <= UINT8_MAX;
}

uint32_t AppendMember(Bytes& out, const Member& member)
{
    Bytes header = MemberHeader(member, static_cast<uint32_t>(member.packed.size()));
    out.insert(out.end(), header.begin(), header.end());
    uint32_t dataPos = static_cast<uint32_t>(out.size());
    out.insert(out.end(), member.packed.begin(), member.packed.end());
    return dataPos;
}

Bytes WriteArchive(const Archive& archive, Layout* layout)
{
    // Offsets in the layout count from the start of the stub, not from the first header.
    Bytes out = archive.stub;
    Layout where;
    for (const Member& m : archive.members) {
        where.headerPos.push_back(static_cast<uint32_t>(out.size()));
        where.dataPos.push_back(AppendMember(out, m));
    }
    where.endPos = static_cast<uint32_t>(out.size());
    if (archive.endMarker)
        Put8(out, 0);
    if (layout != nullptr)
        *layout = where;
    return out;
}

ExtHeader FileNameExt(const std::string& name)
{
    return ExtHeader{kExtFileName, name, std::nullopt};
}

ExtHeader DirectoryExt(const std::string& path)
{
    return ExtHeader{kExtDirectory, path, std::nullopt};
}

ExtHeader RawExt(uint8_t type, const std::string& data)
{
    return ExtHeader{type, data, std::nullopt};
}

ExtHeader UnixModeExt(uint16_t mode)
{
    Bytes data;
    Put16(data, mode);
    return BinaryExt(kExtUnixMode, data);
}

ExtHeader UnixOwnerExt(uint16_t uid, uint16_t gid)
{
    Bytes data;
    // Group before user here, the reverse of the order in UnixArea.
    Put16(data, gid);
    Put16(data, uid);
    return BinaryExt(kExtUnixOwner, data);
}

ExtHeader UnixTimeExt(uint32_t seconds)
{
    Bytes data;
    Put32(data, seconds);
    return BinaryExt(kExtUnixTime, data);
}

Bytes UnixArea(uint32_t seconds, uint16_t mode, uint16_t uid, uint16_t gid)
{
    Bytes area = {'U', 0};
    Put32(area, seconds);
    Put16(area, mode);
    Put16(area, uid);
    Put16(area, gid);
    return area;
}

Member StoredMember(const std::string& name, const Bytes& bytes, uint8_t level)
{
    Member m;
    m.level = level;
    m.method = "-lh0-";
    m.packed = bytes;
    m.original = bytes;
    if (level >= 2)
        m.ext.push_back(FileNameExt(name));
    else
        m.name = name;
    return m;
}

Member PackedMember(const std::string& method, const std::string& name, const Bytes& packed,
                    const Bytes& original, uint8_t level)
{
    // Starting from the stored form keeps `original` as the unpacked bytes, from which the default
    // size and CRC are derived; only the method and packed data are then replaced.
    Member m = StoredMember(name, original, level);
    m.method = method;
    m.packed = packed;
    return m;
}

Member DirectoryMember(const std::string& path, uint8_t level)
{
    Member m;
    m.level = level;
    m.method = "-lhd-";
    if (level >= 2) {
        std::string dir = path;
        for (char& c : dir) {
            if (c == '/')
                c = static_cast<char>(0xFF);
        }
        // From level 2 up the path goes into the directory header and the file name stays empty:
        // "docs/" becomes "docs" followed by 0xFF.
        m.ext.push_back(FileNameExt(""));
        m.ext.push_back(DirectoryExt(dir));
    } else {
        m.name = path;
    }
    return m;
}

uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The fields are or-ed together unchecked, so each must be in range and the year from 1980 to
    // 2107. Seconds are stored halved, losing odd ones: 1995-03-14 10:20:31 gives date 0x1E6E and
    // time 0x528F, which reads back as 10:20:30.
    uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
    uint32_t time = static_cast<uint32_t>(hour << 11 | minute << 5 | second / 2);
    return date << 16 | time;
}

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

}  // namespace lzhtools
