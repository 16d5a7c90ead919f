// Member headers of levels 0, 1, 2 and 3 with their extended headers.
#ifndef VU_DOV_CATALOGUE_HEADER_READER_H
#define VU_DOV_CATALOGUE_HEADER_READER_H

#include <stdint.h>

#include "../host_link/host_link.h"
#include "lzh_header.h"

// What the header reader reads from: the archive stream standing at
// curPos, and the I/O buffer (kIoBufferSize bytes) that takes the header.
// The instance record's host link supplies all three; lzhview builds one
// of its own.
struct HeaderSource {
    VwStream* input;
    uint8_t* ioBuffer;
    uint32_t curPos;
};

// The shape of a level-3 header: the value of bytes 0-1 (the width of
// its size fields), its fixed part through the size of the first extended
// header, and the largest size of the header with its chain.
constexpr uint32_t kLevel3SizeWidth = 4;
constexpr uint32_t kLevel3FixedBytes = 32;
constexpr uint32_t kLevel3MaxBytes = 1u << 20;

enum HeaderResult {
    kHeaderRead = 0,
    kHeaderBad = 1,          // format error
    kHeaderEndOfArchive = 2,
};

// Reads one header from the current position of `input` into `hdr`; a
// header whose checksum or header CRC is wrong (ProveHeader; at level 3,
// the CRC of a header-CRC extended header inside its size) is a format
// error.  The
// caller keeps that position in the source's curPos (the listing and the
// extraction both do, in the host link's), and dataPos / nextPos are
// counted from it.  On kHeaderRead the input stands at the member's first
// packed byte, and hdr->dataPos / hdr->nextPos hold where the packed data
// starts and where the next header is looked for.
int32_t ReadLzhHeader(LzhHeader* hdr, const HeaderSource* src);

// ReadLzhHeader from the host link's archive stream, position and I/O
// buffer.
inline int32_t ReadLinkedHeader(LzhHeader* hdr, const HostLink* link)
{
    const HeaderSource src = {link->input, link->ioBuffer, link->curPos};
    return ReadLzhHeader(hdr, &src);
}

// "-" and "l" at offsets 2 and 3, "-" at offset 6 of the 7 bytes at
// `bytes`: the method field of a header.
bool MethodLooksRight(const uint8_t* bytes);

// The plausibility test of a header whose first 21 bytes are at `bytes`:
// "-" and "l" at offsets 2 and 3, "-" at offset 6, level 0, 1 or 2 at
// offset 20.
bool LooksLikeHeader(const uint8_t* bytes);

// Reads the chain of extended headers that starts with hdr->extSize into
// `hdr`: kHeaderRead, or kHeaderEndOfArchive when a read inside it failed
// or came short (the header is cut).
int32_t ReadLzhExtHeader(LzhHeader* hdr, const HeaderSource* src);

// The little-endian 16- and 32-bit values at `offset` of `buffer`.
uint16_t LoadLe16(const uint8_t* buffer, uint16_t offset);
uint32_t LoadLe32(const uint8_t* buffer, uint16_t offset);

// The length of the header whose first 21 bytes are at `bytes` and pass
// the plausibility test, by its size field: 2 + byte 0 for levels 0 and 1,
// bytes 0-1 for level 2.  0 for a size that no readable header has (a
// level-0/1 header ending before its level byte, a level-2 header shorter
// than its fixed part or longer than the I/O buffer).
uint32_t HeaderLength(const uint8_t* bytes);

// What a header's own proof says of it.
enum HeaderProof {
    kProofRight,   // its checksum or header CRC is right
    kProofWrong,   // its checksum or header CRC is wrong: the header is malformed
    kProofNone,    // a level-2 header without a header-CRC extended header
};

// The proof of a whole header of `length` bytes (HeaderLength, for level
// 2 its declared size): levels 0 and 1 by the checksum in byte 1, the sum
// of the header's bytes from offset 2 modulo 256; level 2 by its first
// header-CRC extended header (type 0x00) inside those bytes, whose two
// data bytes are the CRC-16 of the header with them taken as zeros.  The
// header reader refuses a header whose proof is wrong, so the listing
// and the extraction never use one.
HeaderProof ProveHeader(const uint8_t* header, uint32_t length);

// The stronger test, for bytes that are searched for a header: the
// header's proof is there and right.
bool HeaderChecksOut(const uint8_t* header, uint32_t length);

#endif
