#include "header_scan.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "vu_dov/catalogue/header_reader.h"
#include "vu_dov/host_link/host_link.h"

namespace lzhview {
namespace {

constexpr uint32_t kMostExtHeaders = 4096;      // a chain longer than this is not followed
constexpr uint32_t kNamePiece = 4096;           // name data read this much at a time

bool IsSeparatorByte(uint8_t b)
{
    return b == 0xFF || b == '/' || b == '\\';
}

// The text bytes of `length` bytes of extended-header data at `at`: up to
// the first NUL.  `last` receives the last text byte (0 when none).
uint32_t TextLength(ArchiveStream& a, uint32_t at, uint32_t length, uint8_t& last)
{
    uint8_t piece[kNamePiece];
    uint32_t text = 0;
    last = 0;
    while (text < length) {
        uint32_t want = std::min(length - text, kNamePiece);
        uint32_t got = a.ReadAt(at + text, piece, want);
        const void* nul = memchr(piece, 0, got);
        uint32_t upTo = nul != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - piece) : got;
        if (upTo != 0)
            last = piece[upTo - 1];
        text += upTo;
        if (upTo < want)
            break;
    }
    return text;
}

// The name bytes the chain of extended headers from `at` adds, the first
// of `size` bytes; sizes are `width` bytes wide.
uint32_t ChainNameBytes(ArchiveStream& a, uint32_t at, uint32_t size, uint32_t width)
{
    uint32_t total = 0;
    for (uint32_t n = 0; n < kMostExtHeaders && size >= 1 + width && at < a.size; ++n) {
        uint8_t type = 0;
        if (a.ReadAt(at, &type, 1) != 1)
            break;
        uint32_t dataBytes = size - 1 - width;
        if (type == 0x01 || type == 0x02) {
            uint8_t last = 0;
            uint32_t text = TextLength(a, at + 1, dataBytes, last);
            total += text;
            if (type == 0x02 && text != 0 && !IsSeparatorByte(last))
                ++total;
        }
        uint8_t next[4] = {};
        if (size > a.size - at || a.ReadAt(at + size - width, next, width) != width)
            break;
        at += size;
        size = width == 2 ? LoadLe16(next, 0) : LoadLe32(next, 0);
    }
    return total;
}

// Whether the bytes at `b` (`buffered` of them, `left` to the end of the
// archive) begin a header that proves itself (see the header file).
bool Proves(const uint8_t* b, uint32_t buffered, uint32_t left)
{
    if (buffered < 28 || !MethodLooksRight(b))
        return false;
    if (b[20] == 3) {
        uint32_t size = LoadLe32(b, 24);
        return LoadLe16(b, 0) == kLevel3SizeWidth && size >= kLevel3FixedBytes && size <= kLevel3MaxBytes && size <= left;
    }
    if (b[20] > 2)
        return false;
    uint32_t length = HeaderLength(b);
    return length != 0 && length <= buffered && HeaderChecksOut(b, length);
}

}  // namespace

uint32_t FullNameLength(ArchiveStream& a, uint32_t headerPos)
{
    uint8_t b[2 + 255] = {};
    uint32_t got = a.ReadAt(headerPos, b, sizeof b);
    if (got < 22 || !MethodLooksRight(b))
        return 0;
    switch (b[20]) {
    case 0:
    case 1: {
        uint32_t body = b[0], nameBytes = b[21];
        if (22 + nameBytes > 2 + body || 2 + body > got)
            return 0;
        const void* nul = memchr(b + 22, 0, nameBytes);
        uint32_t name = nul != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (b + 22)) : nameBytes;
        if (body - nameBytes != 25)
            return name;
        return name + ChainNameBytes(a, headerPos + 2 + body, LoadLe16(b, static_cast<uint16_t>(25 + nameBytes)), 2);
    }
    case 2: return got < 26 ? 0 : ChainNameBytes(a, headerPos + 26, LoadLe16(b, 24), 2);
    case 3: return got < kLevel3FixedBytes ? 0 : ChainNameBytes(a, headerPos + kLevel3FixedBytes, LoadLe32(b, 28), kLevel3SizeWidth);
    default: return 0;
    }
}

bool FindProvedHeader(ArchiveStream& a, uint32_t from, uint32_t& found)
{
    // Each chunk is read with room behind it for the longest header whose
    // proof needs its bytes (a level-2 header of up to the I/O buffer).
    constexpr uint32_t kChunk = 1u << 16;
    std::vector<uint8_t> buffer(kChunk + kIoBufferSize);
    for (uint64_t at = from; at < a.size; at += kChunk) {
        uint32_t chunkAt = static_cast<uint32_t>(at);
        uint32_t got = a.ReadAt(chunkAt, buffer.data(), static_cast<uint32_t>(buffer.size()));
        for (uint32_t i = 0; i < std::min(kChunk, got); ++i)
            if (Proves(buffer.data() + i, got - i, a.size - chunkAt - i)) {
                found = chunkAt + i;
                return true;
            }
        if (got < kChunk)
            break;
    }
    return false;
}

NoHeader WhyNoHeader(ArchiveStream& a, uint32_t pos)
{
    if (pos >= a.size)
        return NoHeader::PastEnd;
    std::vector<uint8_t> b(kIoBufferSize);
    uint32_t got = a.ReadAt(pos, b.data(), kIoBufferSize);
    // The method field "-l??-" as far as the bytes there reach.
    const bool methodSoFar = (got <= 2 || b[2] == '-') && (got <= 3 || b[3] == 'l') && (got <= 6 || b[6] == '-');
    if (got < 22)
        return methodSoFar ? NoHeader::Cut : NoHeader::NotAHeader;
    if (!MethodLooksRight(b.data()) || b[20] > 3)
        return NoHeader::NotAHeader;
    const uint64_t left = a.size - pos;
    if (b[20] == 3) {
        // The reader refuses a level-3 header of the right shape only for
        // its header CRC.
        if (got < kLevel3FixedBytes)
            return NoHeader::Cut;
        uint32_t size = LoadLe32(b.data(), 24);
        if (LoadLe16(b.data(), 0) != kLevel3SizeWidth || size < kLevel3FixedBytes || size > kLevel3MaxBytes)
            return NoHeader::NotAHeader;
        return size > left ? NoHeader::Cut : NoHeader::BadHeaderCrc;
    }
    uint32_t length = HeaderLength(b.data());
    if (length == 0)
        return NoHeader::NotAHeader;
    if (length > left)
        return NoHeader::Cut;
    if (ProveHeader(b.data(), length) == kProofWrong)
        return b[20] == 2 ? NoHeader::BadHeaderCrc : NoHeader::BadChecksum;
    // The header is whole and not disproved, yet unread: its extended
    // headers run past the end of the file, or its tail is impossible.
    return b[20] == 0 || (b[20] == 1 && b[0] - b[21] != 25) ? NoHeader::NotAHeader : NoHeader::Cut;
}

std::string NoHeaderText(NoHeader why, uint32_t pos, uint64_t fileSize)
{
    const std::string at = "offset " + std::to_string(pos);
    switch (why) {
    case NoHeader::PastEnd:
        return "the next header would start at " + at + ", past the end of the file (" + std::to_string(fileSize) +
               " bytes): the file is cut short or a packed size is wrong";
    case NoHeader::Cut: return "the file ends inside the header at " + at;
    case NoHeader::BadChecksum: return "malformed member header at " + at + ": its checksum is wrong";
    case NoHeader::BadHeaderCrc: return "malformed member header at " + at + ": its header CRC is wrong";
    case NoHeader::NotAHeader: break;
    }
    return "malformed member header at " + at + ": the bytes there are not a member header";
}

}  // namespace lzhview
