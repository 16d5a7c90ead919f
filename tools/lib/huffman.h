// Static Huffman codes for the encoders: length-limited code lengths from
// symbol frequencies, and the canonical codes of a length set (shorter
// codes first, equal lengths in increasing symbol order, as RFC 1951
// section 3.2.2 assigns them).
#ifndef TOOLS_LIB_HUFFMAN_H
#define TOOLS_LIB_HUFFMAN_H

#include <stdint.h>

#include <vector>

namespace lzhtools {

// Code lengths for `freqs`, none above `maxBits`; a symbol of frequency 0
// gets length 0.  Two or more used symbols give a complete code.  A single
// used symbol gets length 1 (formats that have a one-symbol form use that
// instead); no used symbol gives all zeros.
std::vector<uint8_t> HuffmanLengths(const std::vector<uint32_t>& freqs, int maxBits);

// Canonical code of every symbol (its length in `lengths`), right-aligned.
std::vector<uint16_t> CanonicalCodes(const std::vector<uint8_t>& lengths);

}  // namespace lzhtools

#endif
