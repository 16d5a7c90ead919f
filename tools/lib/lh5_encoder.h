// The -lh4- to -lh7- and -lhx- encoder: LZ77 over the method's window, then
// blocks of three static Huffman codes (character/length, code-length,
// position) with code lengths of at most 16 bits.
//
// Block layout, bits most significant first, no alignment anywhere:
//   16-bit count of character/length codes (0 = 65536); the code-length
//   code (5-bit count, lengths, a 2-bit zero run after the third length);
//   the 510 character/length lengths (9-bit count, code-length symbols);
//   the position code (14 symbols and a 4-bit count for -lh4-/-lh5-,
//   dictBits + 1 symbols and a 5-bit count for -lh6-/-lh7-/-lhx-, then the
//   lengths); then the codes, each match
//   code followed by its position code and extra bits.
#ifndef TOOLS_LIB_LH5_ENCODER_H
#define TOOLS_LIB_LH5_ENCODER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "lz77.h"

namespace lzhtools {

struct Lh5Options {
    int dictBits = 13;                 // 12 -lh4-, 13 -lh5-, 15 -lh6-, 16 -lh7-, 19 -lhx-
    uint32_t codesPerBlock = 16384;    // character/length codes per block, 1-65536
    int maxChain = 256;                // LZ77 search effort
    bool lazy = true;
};

inline Lh5Options Lh4Options()
{
    Lh5Options o;
    o.dictBits = 12;
    return o;
}

inline Lh5Options Lh6Options()
{
    Lh5Options o;
    o.dictBits = 15;
    return o;
}

inline Lh5Options Lh7Options()
{
    Lh5Options o;
    o.dictBits = 16;
    return o;
}

inline Lh5Options LhxOptions()
{
    Lh5Options o;
    o.dictBits = 19;
    return o;
}

// Packs what `in` delivers into `sink`, a piece at a time.
void EncodeLh5(ByteSource& in, const ByteSink& sink, const Lh5Options& options = {});

// Packed data of `size` bytes.
std::vector<uint8_t> EncodeLh5(const uint8_t* data, size_t size, const Lh5Options& options = {});
inline std::vector<uint8_t> EncodeLh5(const std::vector<uint8_t>& data, const Lh5Options& options = {})
{
    return EncodeLh5(data.data(), data.size(), options);
}

// Packed data of a given token sequence (literals, and matches of length
// 3-256 at distances 1 to the window size, which may reach before the
// first byte into the window's initial spaces).
std::vector<uint8_t> EncodeLh5Tokens(const std::vector<LzToken>& tokens, const Lh5Options& options = {});

}  // namespace lzhtools

#endif
