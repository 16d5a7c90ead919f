/*
 * Ties each method name to the code that packs it, in one constant table that is built on first
 * use and then shared. A row holds two routes to the packed data: one streams from a source to a
 * sink, the other takes and returns whole vectors. Stored methods copy their input, and the block
 * methods share one encoder that differs only by its settings function.
 */
#include "pack_methods.h"

#include "adaptive_encoder.h"
#include "larc_encoder.h"
#include "lh3_encoder.h"

namespace lzhtools {
namespace {

// A named function because a row needs a pointer to it; the untouched defaults have dictBits 13,
// which is -lh5-.
Lh5Options Lh5Defaults()
{
    return Lh5Options{};
}

void CopyAll(ByteSource& in, const ByteSink& out)
{
    // Small enough for the heap (a piece per file costs no mapping of its
    // own), large enough that each read and write carries much.
    std::vector<uint8_t> piece(64u << 10);
    // A short read does not end the loop, only a count of 0 does, so an empty input never calls
    // the sink.
    while (size_t n = in.Read(piece.data(), piece.size()))
        out(piece.data(), n);
}

std::vector<uint8_t> Same(const std::vector<uint8_t>& data)
{
    return data;
}

// A block method's two encoders over its settings.
template <Lh5Options (*kOptions)()>
void PackBlocks(ByteSource& in, const ByteSink& out)
{
    EncodeLh5(in, out, kOptions());
}

template <Lh5Options (*kOptions)()>
std::vector<uint8_t> EncodeBlocks(const std::vector<uint8_t>& data)
{
    return EncodeLh5(data, kOptions());
}

// One settings function fills the row's field and both encoders, so the three cannot disagree.
#define BLOCK_METHOD(name, options) {name, false, options, PackBlocks<options>, EncodeBlocks<options>}

}  // namespace

const std::vector<PackMethod>& PackMethods()
{
    // EncodeLh3 has a defaulted options parameter that a plain function pointer would lose, so a
    // captureless lambda makes the call.
    static const std::vector<PackMethod> methods = {
        {"-lh0-", true, nullptr, CopyAll, Same},
        {"-lz4-", true, nullptr, CopyAll, Same},
        {"-lh1-", false, nullptr, [](ByteSource& in, const ByteSink& out) { EncodeLh1(in, out); },
         [](const std::vector<uint8_t>& data) { return EncodeLh1(data); }},
        {"-lh2-", false, nullptr, [](ByteSource& in, const ByteSink& out) { EncodeLh2(in, out); },
         [](const std::vector<uint8_t>& data) { return EncodeLh2(data); }},
        {"-lh3-", false, nullptr, [](ByteSource& in, const ByteSink& out) { EncodeLh3(in, out); },
         [](const std::vector<uint8_t>& data) { return EncodeLh3(data); }},
        BLOCK_METHOD("-lh4-", Lh4Options),
        BLOCK_METHOD("-lh5-", Lh5Defaults),
        BLOCK_METHOD("-lh6-", Lh6Options),
        BLOCK_METHOD("-lh7-", Lh7Options),
        BLOCK_METHOD("-lhx-", LhxOptions),
        {"-lzs-", false, nullptr, [](ByteSource& in, const ByteSink& out) { EncodeLzs(in, out); },
         [](const std::vector<uint8_t>& data) { return EncodeLzs(data); }},
        {"-lz5-", false, nullptr, [](ByteSource& in, const ByteSink& out) { EncodeLz5(in, out); },
         [](const std::vector<uint8_t>& data) { return EncodeLz5(data); }},
    };
    return methods;
}

// The match is exact, dashes included: "lh5" gives null. A found pointer stays valid because the
// table never changes.
const PackMethod* FindPackMethod(const std::string& name)
{
    for (const PackMethod& m : PackMethods())
        if (name == m.name)
            return &m;
    return nullptr;
}

}  // namespace lzhtools
