// The -lh3- encoder: LZ77 over an 8192-byte window, then blocks of two
// static Huffman codes.
//
// Block layout, bits most significant first, no alignment anywhere:
//   16-bit count of character/length codes (0 = 65536); 286 character
//   lengths, each a flag bit and after flag 1 the length less one in 4
//   bits (or, when one code is used, three entries of length 1 and the
//   code in 9 bits); a position flag: 0 for the fixed position lengths,
//   1 for 128 lengths of 4 bits (or three entries of 1 and the one
//   position code in 7 bits); then the codes.  Codes 0-255 are literals,
//   256-284 matches of length code - 253, 285 a match whose length less
//   32 follows in 8 bits; each match code is followed by its position
//   code u and 6 plain bits, for a match starting u * 64 + bits + 1 bytes
//   back.
#ifndef TOOLS_LIB_LH3_ENCODER_H
#define TOOLS_LIB_LH3_ENCODER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "lz77.h"

namespace lzhtools {

enum class Lh3Positions {
    Smallest,  // the fixed lengths or the block's own, whichever packs smaller
    Fixed,     // always the fixed lengths
    Own,       // always the block's own lengths (or its one code)
};

struct Lh3Options {
    uint32_t codesPerBlock = 16384;  // character/length codes per block, 1-65536
    Lh3Positions positions = Lh3Positions::Smallest;
    int maxChain = 256;  // LZ77 search effort
};

// Packs what `in` delivers into `sink`, a piece at a time.
void EncodeLh3(ByteSource& in, const ByteSink& sink, const Lh3Options& options = {});

std::vector<uint8_t> EncodeLh3(const uint8_t* data, size_t size, const Lh3Options& options = {});
inline std::vector<uint8_t> EncodeLh3(const std::vector<uint8_t>& data, const Lh3Options& options = {})
{
    return EncodeLh3(data.data(), data.size(), options);
}

}  // namespace lzhtools

#endif
