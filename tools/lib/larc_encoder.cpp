/*
 * Turns the tokens of an LZ77 parse into two formats, one a bit stream and one made of byte
 * groups. Tokens arrive in pieces, so the output position and any unfinished byte or group live
 * outside the callback and carry over. Both encoders use RingPosition to turn distances into ring
 * positions; the in-memory overloads wrap the streaming ones.
 */
#include "larc_encoder.h"

#include "bit_writer.h"
#include "lz77.h"

namespace lzhtools {
namespace {

// Ring position of a match that starts `distance` bytes behind output
// position `pos`, in a ring of `ringSize` bytes numbered `ahead` bytes
// ahead of the window.
uint32_t RingPosition(size_t pos, uint32_t distance, uint32_t ringSize, uint32_t ahead)
{
    // The unsigned difference may wrap below zero; the mask still gives the right slot because
    // `ringSize` is a power of two. Position 5, distance 3, ring 2048, ahead 17: -15 becomes 2033,
    // and (2033 + 17) AND 0x7FF is 2 again.
    return static_cast<uint32_t>(pos - distance - ahead) & (ringSize - 1);
}

}  // namespace

void EncodeLzs(ByteSource& in, const ByteSink& sink)
{
    BitWriter out;
    size_t pos = 0;
    LzParsePieces(in, {.windowSize = 2048, .minMatch = 2, .maxMatch = 17, .maxChain = 256},
                  [&](const std::vector<LzToken>& tokens) {
                      for (const LzToken& t : tokens) {
                          if (t.length == 0) {
                              out.Put(1, 1);
                              out.Put(t.literal, 8);
                              ++pos;
                              continue;
                          }
                          out.Put(0, 1);
                          out.Put(RingPosition(pos, t.distance, 2048, 17), 11);
                          // Lengths 2-17 become 0-15 and fill the 4 bits exactly, so the match
                          // limits of the parse and this field must change together.
                          out.Put(t.length - 2u, 4);
                          pos += t.length;
                      }
                      out.Drain(sink);
                  });
    out.Drain(sink, true);
}

void EncodeLz5(ByteSource& in, const ByteSink& sink)
{
    // One group: a flag byte and the eight codes after it.
    std::vector<uint8_t> group;
    int codesInGroup = 0;
    size_t pos = 0;
    LzParsePieces(in, {.windowSize = 4096, .minMatch = 3, .maxMatch = 18, .maxChain = 256},
                  [&](const std::vector<LzToken>& tokens) {
                      for (const LzToken& t : tokens) {
                          if (codesInGroup == 0)
                              group.assign(1, 0);
                          if (t.length == 0) {
                              group[0] = static_cast<uint8_t>(group[0] | (1u << codesInGroup));
                              group.push_back(t.literal);
                              ++pos;
                          } else {
                              uint32_t p = RingPosition(pos, t.distance, 4096, 18);
                              group.push_back(static_cast<uint8_t>(p & 0xFF));
                              // P = 0xABC with length 5 gives the bytes 0xBC 0xA2.
                              group.push_back(static_cast<uint8_t>(((p >> 8) << 4) | (t.length - 3u)));
                              pos += t.length;
                          }
                          if (++codesInGroup == 8) {
                              sink(group.data(), group.size());
                              codesInGroup = 0;
                          }
                      }
                  });
    // A last group of fewer than eight codes; its unused flag bits stay 0, the same as for a
    // match.
    if (codesInGroup != 0)
        sink(group.data(), group.size());
}

std::vector<uint8_t> EncodeLzs(const uint8_t* data, size_t size)
{
    return PackInMemory(data, size, [&](ByteSource& in, const ByteSink& out) { EncodeLzs(in, out); });
}

std::vector<uint8_t> EncodeLz5(const uint8_t* data, size_t size)
{
    return PackInMemory(data, size, [&](ByteSource& in, const ByteSink& out) { EncodeLz5(in, out); });
}

}  // namespace lzhtools
