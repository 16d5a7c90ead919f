// Encoders of -lh1- and -lh2-: LZ77, then adaptive Huffman codes driven
// by the decoder's own tree model (vu_dov/decoders/adaptive_lh1_lh2.h), so
// that every code is the bit string the decoder's trees expect.
//
// -lh2-: 286 character/length codes over an 8192-byte window; code 285 is
// followed by 8 plain bits (lengths 35-256 here); a match's position is a
// code of the adaptive position tree and 6 plain bits.
// -lh1-: 314 character/length codes (matches of 3-60 bytes) over a
// 4096-byte window; positions use the fixed code of table 0 and 6 bits.
#ifndef TOOLS_LIB_ADAPTIVE_ENCODER_H
#define TOOLS_LIB_ADAPTIVE_ENCODER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "byte_stream.h"

namespace lzhtools {

// How often the trees were halved and rebuilt while encoding.
struct AdaptiveStats {
    int charRebuilds = 0;
    int posRebuilds = 0;
    size_t matches = 0;
};

// Pack what `in` delivers into `sink`, a piece at a time.
void EncodeLh1(ByteSource& in, const ByteSink& sink, AdaptiveStats* stats = nullptr);
void EncodeLh2(ByteSource& in, const ByteSink& sink, AdaptiveStats* stats = nullptr);

std::vector<uint8_t> EncodeLh1(const uint8_t* data, size_t size, AdaptiveStats* stats = nullptr);
std::vector<uint8_t> EncodeLh2(const uint8_t* data, size_t size, AdaptiveStats* stats = nullptr);

inline std::vector<uint8_t> EncodeLh1(const std::vector<uint8_t>& data, AdaptiveStats* stats = nullptr)
{
    return EncodeLh1(data.data(), data.size(), stats);
}
inline std::vector<uint8_t> EncodeLh2(const std::vector<uint8_t>& data, AdaptiveStats* stats = nullptr)
{
    return EncodeLh2(data.data(), data.size(), stats);
}

}  // namespace lzhtools

#endif
