// Encoders of the two LArc methods.
//
// -lzs-: a bit stream, most significant bit first, over a 2048-byte ring:
//   1 + 8 bits        a literal
//   0 + 11 + 4 bits   a match of L + 2 bytes (2-17) from ring position P
// -lz5-: whole bytes over a 4096-byte ring: a flag byte before every eight
//   codes (bit 0 first; 1 literal, 0 match), a literal byte, or a match of
//   two bytes b1 b2 with P = b1 + (b2 AND 0xF0) * 16 and length
//   (b2 AND 0x0F) + 3 (3-18).
// Ring positions run 17 (-lzs-) or 18 (-lz5-) bytes ahead of the window
// index: P names window index (P + 17) AND 0x7FF, or (P + 18) AND 0xFFF.
#ifndef TOOLS_LIB_LARC_ENCODER_H
#define TOOLS_LIB_LARC_ENCODER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "byte_stream.h"

namespace lzhtools {

// Pack what `in` delivers into `sink`, a piece at a time.
void EncodeLzs(ByteSource& in, const ByteSink& sink);
void EncodeLz5(ByteSource& in, const ByteSink& sink);

std::vector<uint8_t> EncodeLzs(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeLz5(const uint8_t* data, size_t size);

inline std::vector<uint8_t> EncodeLzs(const std::vector<uint8_t>& data)
{
    return EncodeLzs(data.data(), data.size());
}
inline std::vector<uint8_t> EncodeLz5(const std::vector<uint8_t>& data)
{
    return EncodeLz5(data.data(), data.size());
}

}  // namespace lzhtools

#endif
