#include "adaptive_encoder.h"

#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "bit_writer.h"
#include "huffman.h"
#include "lz77.h"
#include "vu_dov/decoders/adaptive_lh1_lh2.h"
#include "vu_dov/decoders/lh1_lh3_positions.h"
#include "vu_dov/extract/buffers.h"
#include "vu_dov/interface/exports.h"

namespace lzhtools {
namespace {

constexpr uint32_t kEscapeCode = 285;

// The decoder's trees in an instance record of their own.
class TreeModel {
public:
    TreeModel(int32_t charCodes, int16_t maxMatch, uint16_t dictBits, bool positionTree, AdaptiveStats& stats)
        : stats_(stats)
    {
        if (AllocBuffers(inst_) != 0)
            abort();
        LockBuffersDecomp(inst_);
        inst_->model.charCodeCount = charCodes;
        inst_->model.maxMatch = maxMatch;
        inst_->member.dictBits = dictBits;
        start_c_dyn(inst_);
        if (positionTree)
            start_p_dyn(inst_);
    }
    ~TreeModel() { VwStreamClose(nullptr, inst_); }
    TreeModel(const TreeModel&) = delete;
    TreeModel& operator=(const TreeModel&) = delete;

    // The bit string of a character/length code, then its update.
    void PutChar(BitWriter& out, uint32_t code)
    {
        PutPath(out, inst_->model.leafNode[code], kCharRoot);
        if (inst_->model.freq[kCharRoot] == kDynRebuildAt)
            ++stats_.charRebuilds;
        update_c(static_cast<int32_t>(code), inst_);
    }

    // The bit string of position code h for a match that follows
    // `decoded` bytes: the tree first grows as the decoder's does.
    void PutPositionCode(BitWriter& out, uint32_t decoded, uint32_t h)
    {
        uint16_t totalBefore = inst_->model.posTotal;
        inst_->member.decodedCount = decoded;
        grow_pos_tree(inst_);
        PutPath(out, inst_->model.leafNode[kPosLeafBase + h], kPosRoot);
        update_p(static_cast<int32_t>(h), inst_);
        if (inst_->model.posTotal <= totalBefore)
            ++stats_.posRebuilds;
    }

private:
    // From the root down to `node`: 1 for the first node of a pair, 0 for
    // the second.
    void PutPath(BitWriter& out, int32_t node, int32_t root)
    {
        path_.clear();
        for (; node != root; node = inst_->model.parent[node])
            path_.push_back(node == inst_->model.child[inst_->model.parent[node]] - 1 ? 1 : 0);
        for (auto bit = path_.rbegin(); bit != path_.rend(); ++bit)
            out.Put(*bit, 1);
    }

    std::unique_ptr<LzhInstance> record_{new LzhInstance()};
    LzhInstance* inst_ = record_.get();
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
            uint32_t d = t.distance - 1;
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
    std::vector<uint8_t> posLen(64);
    fixed_position_lengths(0, 64, posLen.data());
    const std::vector<uint16_t> posCodes = CanonicalCodes(posLen);
    BitWriter out;
    LzParsePieces(in, {.windowSize = 4096, .maxMatch = 60, .maxChain = 256}, [&](const std::vector<LzToken>& tokens) {
        for (const LzToken& t : tokens) {
            if (t.length == 0) {
                model.PutChar(out, t.literal);
                continue;
            }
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
