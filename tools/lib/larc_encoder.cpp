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
    return static_cast<uint32_t>(pos - distance - ahead) & (ringSize - 1);
}

}  // namespace

std::vector<uint8_t> EncodeLzs(const uint8_t* data, size_t size)
{
    BitWriter out;
    size_t pos = 0;
    for (const LzToken& t : LzParse(data, size, {.windowSize = 2048, .minMatch = 2, .maxMatch = 17, .maxChain = 256})) {
        if (t.length == 0) {
            out.Put(1, 1);
            out.Put(t.literal, 8);
            ++pos;
            continue;
        }
        out.Put(0, 1);
        out.Put(RingPosition(pos, t.distance, 2048, 17), 11);
        out.Put(t.length - 2u, 4);
        pos += t.length;
    }
    return out.Finish();
}

std::vector<uint8_t> EncodeLz5(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    size_t flagAt = 0;
    int codesInGroup = 8;
    size_t pos = 0;
    for (const LzToken& t : LzParse(data, size, {.windowSize = 4096, .minMatch = 3, .maxMatch = 18, .maxChain = 256})) {
        if (codesInGroup == 8) {
            flagAt = out.size();
            out.push_back(0);
            codesInGroup = 0;
        }
        if (t.length == 0) {
            out[flagAt] = static_cast<uint8_t>(out[flagAt] | (1u << codesInGroup));
            out.push_back(t.literal);
            ++pos;
        } else {
            uint32_t p = RingPosition(pos, t.distance, 4096, 18);
            out.push_back(static_cast<uint8_t>(p & 0xFF));
            out.push_back(static_cast<uint8_t>(((p >> 8) << 4) | (t.length - 3u)));
            pos += t.length;
        }
        ++codesInGroup;
    }
    return out;
}

}  // namespace lzhtools
