/*
 * Turns LZ77 tokens into -lh1- and -lh2- bit streams while keeping a copy of the decoder's
 * adaptive trees in step with the output. Each code is written from the tree as it stands and
 * counted only afterwards, because a decoder can update its tree only once it knows the code. The
 * model and the bit writer live for the whole stream, while tokens arrive in batches and each
 * batch is drained to the sink. The in-memory versions run the same stream encoders through
 * PackInMemory.
 */
#include "adaptive_encoder.h"

#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "bit_writer.h"
#include "huffman.h"
#include "lz77.h"
#include "vu_dov/decoders/adaptive_lh1_lh2.h"
#include "vu_dov/decoders/lh1_lh3_positions.h"
#include "vu_dov/decoders/decoder_state.h"

namespace lzhtools {
namespace {

// The code for every length from 32 up, since a length is coded as length + 253. The 8 bits after
// it hold the rest: length 32 gives 0, and length 256 gives 509 - 285 = 224.
constexpr uint32_t kEscapeCode = 285;

// The decoder's adaptive model over arrays of its own.
class TreeModel {
public:
    // The model only points into the vectors below, so the pointers and limits must be set before
    // start_c_dyn works on them. Without a position tree dictBits goes unused, and PutPositionCode
    // must not be called.
    TreeModel(int32_t charCodes, int16_t maxMatch, uint16_t dictBits, bool positionTree, AdaptiveStats& stats)
        : stats_(stats)
    {
        model_.child = child_.data();
        model_.parent = parent_.data();
        model_.freqClass = freqClass_.data();
        model_.classLeader = classLeader_.data();
        model_.classStock = classStock_.data();
        model_.leafNode = leafNode_.data();
        model_.freq = freq_.data();
        model_.charPrefix = charPrefix_.data();
        model_.posPrefix = posPrefix_.data();
        model_.charCodeCount = charCodes;
        model_.maxMatch = maxMatch;
        start_c_dyn(&model_);
        if (positionTree)
            start_p_dyn(&model_, dictBits);
    }
    // A copy's model would still point into the arrays of the object it was copied from.
    TreeModel(const TreeModel&) = delete;
    TreeModel& operator=(const TreeModel&) = delete;

    // The bit string of a character/length code, then its update.
    void PutChar(BitWriter& out, uint32_t code)
    {
        PutPath(out, model_.leafNode[code], kCharRoot);
        // Checked before update_c, which rebuilds the tree when the root's count has reached this
        // limit and so changes the count.
        if (model_.freq[kCharRoot] == kDynRebuildAt)
            ++stats_.charRebuilds;
        update_c(static_cast<int32_t>(code), &model_);
    }

    // The bit string of position code h for a match that follows
    // `decoded` bytes: the tree first grows as the decoder's does.
    void PutPositionCode(BitWriter& out, uint32_t decoded, uint32_t h)
    {
        uint16_t totalBefore = model_.posTotal;
        // Growing comes before the leaf is looked up, so that the path is read from the same tree
        // the decoder will have at this match.
        GrowPosTree(decoded, &model_);
        PutPath(out, model_.leafNode[kPosLeafBase + h], kPosRoot);
        update_p(static_cast<int32_t>(h), &model_);
        // Ordinary counting raises the total, so a total that has not risen is taken as a rebuild.
        if (model_.posTotal <= totalBefore)
            ++stats_.posRebuilds;
    }

private:
    // From the root down to `node`: 1 for the first node of a pair, 0 for
    // the second.
    void PutPath(BitWriter& out, int32_t node, int32_t root)
    {
        path_.clear();
        // The walk goes from the leaf up, which yields the bits last to first; the second loop
        // writes them in reverse. child names the higher node of a pair: if it is 8, node 8 gives
        // 0 and node 7 gives 1.
        for (; node != root; node = model_.parent[node])
            path_.push_back(node == model_.child[model_.parent[node]] - 1 ? 1 : 0);
        for (auto bit = path_.rbegin(); bit != path_.rend(); ++bit)
            out.Put(*bit, 1);
    }

    // These vectors are sized once and never resized, since model_ keeps raw pointers to their
    // elements.
    std::vector<int16_t> child_ = std::vector<int16_t>(kTreeNodes);
    std::vector<int16_t> parent_ = std::vector<int16_t>(kTreeNodes);
    std::vector<int16_t> freqClass_ = std::vector<int16_t>(kTreeNodes);
    std::vector<int16_t> classLeader_ = std::vector<int16_t>(kTreeNodes);
    std::vector<int16_t> classStock_ = std::vector<int16_t>(kTreeNodes);
    std::vector<int16_t> leafNode_ = std::vector<int16_t>(kLeafSlots);
    std::vector<uint16_t> freq_ = std::vector<uint16_t>(kTreeNodes);
    std::vector<uint16_t> charPrefix_ = std::vector<uint16_t>(kCharTableEntries);
    std::vector<uint16_t> posPrefix_ = std::vector<uint16_t>(kPosTableEntries);
    AdaptiveModel model_ = {};
    AdaptiveStats& stats_;
    std::vector<uint8_t> path_;
};

}  // namespace

void EncodeLh2(ByteSource& in, const ByteSink& sink, AdaptiveStats* stats)
{
    AdaptiveStats local;
    AdaptiveStats& s = stats ? *stats : local;
    TreeModel model(kLh2CharCodes, 256, 13, true, s);
    BitWriter out;
    // Bytes encoded before the current token. The position tree's growth depends on it, so it
    // carries on across batches.
    uint32_t pos = 0;
    LzParsePieces(in, {.windowSize = 8192, .maxMatch = 256, .maxChain = 256}, [&](const std::vector<LzToken>& tokens) {
        for (const LzToken& t : tokens) {
            if (t.length == 0) {
                model.PutChar(out, t.literal);
                ++pos;
                continue;
            }
            uint32_t code = t.length + 253u;
            model.PutChar(out, std::min(code, kEscapeCode));
            if (code >= kEscapeCode)
                out.Put(code - kEscapeCode, 8);
            // Distances are stored less 1: the farthest, 8192, becomes 8191, split into position
            // code 127 and low bits 63.
            uint32_t d = t.distance - 1;
            // pos does not yet include this match, just as the decoder has not yet copied it when
            // it reads the position.
            model.PutPositionCode(out, pos, d >> 6);
            out.Put(d & 63, 6);
            pos += t.length;
            ++s.matches;
        }
        out.Drain(sink);
    });
    out.Drain(sink, true);
}

void EncodeLh1(ByteSource& in, const ByteSink& sink, AdaptiveStats* stats)
{
    AdaptiveStats local;
    AdaptiveStats& s = stats ? *stats : local;
    TreeModel model(kLh1CharCodes, 60, 12, false, s);
    // -lh1- positions do not adapt, so one fixed set of 64 codes is made up front. Each covers 64
    // distances, which spans the 4096-byte window.
    std::vector<uint8_t> posLen(64);
    FillFixedPositionLengths(0, 64, posLen.data());
    const std::vector<uint16_t> posCodes = CanonicalCodes(posLen);
    BitWriter out;
    LzParsePieces(in, {.windowSize = 4096, .maxMatch = 60, .maxChain = 256}, [&](const std::vector<LzToken>& tokens) {
        for (const LzToken& t : tokens) {
            if (t.length == 0) {
                model.PutChar(out, t.literal);
                continue;
            }
            // The longest match, 60, gives code 313, the last of the 314 codes, so no escape is
            // needed.
            model.PutChar(out, t.length + 253u);
            uint32_t d = t.distance - 1;
            out.Put(posCodes[d >> 6], posLen[d >> 6]);
            out.Put(d & 63, 6);
            ++s.matches;
        }
        out.Drain(sink);
    });
    out.Drain(sink, true);
}

std::vector<uint8_t> EncodeLh2(const uint8_t* data, size_t size, AdaptiveStats* stats)
{
    return PackInMemory(data, size, [&](ByteSource& in, const ByteSink& out) { EncodeLh2(in, out, stats); });
}

std::vector<uint8_t> EncodeLh1(const uint8_t* data, size_t size, AdaptiveStats* stats)
{
    return PackInMemory(data, size, [&](ByteSource& in, const ByteSink& out) { EncodeLh1(in, out, stats); });
}

}  // namespace lzhtools
