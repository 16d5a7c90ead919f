// Member headers read as raw bytes, for what the header reader's record
// cannot tell: how long a name really is (the reader keeps 256 bytes of
// it), and where in a damaged archive the next header lies that proves
// itself.
//
// A header proves itself when, besides the method field "-l??-" at
// offset 2:
//   levels 0, 1  its checksum (byte 1, the sum of its bytes from offset 2)
//                is right;
//   level 2      it carries a header-CRC extended header (type 0x00) whose
//                CRC-16 of the header, that field read as zeros, is right;
//   level 3      the word at offsets 0-1 is 4 (the width of its size
//                fields) and its 32-bit header size at offset 24 lies in
//                32 bytes .. 1 MiB.
#ifndef LZHVIEW_HEADER_SCAN_H
#define LZHVIEW_HEADER_SCAN_H

#include <stdint.h>

#include <string>

#include "host_streams.h"

namespace lzhview {

// The bytes of the name the header at `headerPos` carries: its name
// field, file-name extended headers (each up to a NUL byte) and directory
// extended headers (with a separator after a directory text that does not
// end in one), as the reader joins them but without its cut.  0 when the
// header cannot be read.
uint32_t FullNameLength(ArchiveStream& archive, uint32_t headerPos);

// The offset of the first header at or after `from` that proves itself
// and lies whole inside the archive; false when there is none.
bool FindProvedHeader(ArchiveStream& archive, uint32_t from, uint32_t& found);

// Why the header reader read no header at `pos`, where a listing stopped
// without an end marker.
enum class NoHeader {
    PastEnd,      // pos lies past the end of the file: a packed size before it is wrong
    Cut,          // the file ends inside what begins as a header there
    BadChecksum,  // a level-0/1 header whose checksum is wrong
    BadHeaderCrc, // a level-2/3 header whose header CRC is wrong
    NotAHeader,   // the bytes there are not a member header
};
NoHeader WhyNoHeader(ArchiveStream& archive, uint32_t pos);

// Says it in words, with the offset: "the next header would start at
// offset 1234, past the end of the file (1000 bytes): a packed size is
// wrong", and so on.
std::string NoHeaderText(NoHeader why, uint32_t pos, uint64_t fileSize);

}  // namespace lzhview

#endif
