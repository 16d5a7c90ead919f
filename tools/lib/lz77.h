// LZ77 parsing shared by the project's encoders: a greedy (or lazily
// improved) hash-chain match finder over a sliding window.
#ifndef TOOLS_LIB_LZ77_H
#define TOOLS_LIB_LZ77_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

#include "byte_stream.h"

namespace lzhtools {

struct LzToken {
    uint16_t length;     // 0: a literal; otherwise the match length
    uint8_t literal;     // the byte, for a literal
    uint32_t distance;   // for a match: it starts `distance` bytes back (1 = the byte just written)
};

struct LzParams {
    uint32_t windowSize = 8192;   // matches reach at most this far back
    uint32_t minMatch = 3;
    uint32_t maxMatch = 256;
    int maxChain = 64;            // hash-chain steps per position; more finds longer matches
    bool lazy = true;             // one-step lazy evaluation
};

// Tokens that reproduce data[start, size) exactly; matches may reach back
// into data[0, start) (the window before it), none before the first byte.
std::vector<LzToken> LzParse(const uint8_t* data, size_t size, const LzParams& params, size_t start = 0);

// The tokens of everything `in` delivers, parsed a piece of `pieceSize`
// bytes at a time with the window before it, so that memory does not grow
// with the input: as LzParse over the whole input, except that no match
// runs past the end of a piece.  `take` receives each piece's tokens.
void LzParsePieces(ByteSource& in, const LzParams& params,
                   const std::function<void(const std::vector<LzToken>&)>& take, size_t pieceSize = 1u << 20);

// The same tokens in blocks of `perBlock` (the last one shorter), for
// encoders that code a block at a time.
void LzParseBlocks(ByteSource& in, const LzParams& params, size_t perBlock,
                   const std::function<void(const LzToken* tokens, size_t count)>& block);

// The bytes that `tokens` stand for, expanded the way the decoders do it:
// in a ring of `windowSize` bytes that starts as `initialWindow` (spaces
// where it is shorter), writing from ring index 0, each match byte copied
// after the one before it.  A match may reach before the first byte.
std::vector<uint8_t> LzExpand(const std::vector<LzToken>& tokens, uint32_t windowSize,
                              const std::vector<uint8_t>& initialWindow = {});

}  // namespace lzhtools

#endif
