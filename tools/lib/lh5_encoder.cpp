/*
 * Turns LZ77 tokens into blocks of Huffman-coded bits. EncodeLh5 lets LzParseBlocks cut its input
 * into tokens and hands each block to PutBlock; EncodeLh5Tokens does the same with tokens the
 * caller already has. PutBlock goes over its tokens twice, first to count the symbols from which
 * MakeCode builds the codes, then to write them, because the code lengths must stand before the
 * first code. One BitWriter runs through all blocks, as a block may end in the middle of a byte.
 */
#include "lh5_encoder.h"

#include <algorithm>

#include "bit_writer.h"
#include "huffman.h"

namespace lzhtools {
namespace {

constexpr int kCharCodes = 510;
constexpr int kLengthCodes = 19;
constexpr int kLh5PosCodes = 14;
constexpr int kMaxBits = 16;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
// Lengths 3 to 256 become codes 256 to 509, right above the literals 0 to 255, which fills the
// kCharCodes symbols.
constexpr int kLengthBias = 253;   // match code = length + 253

// Position symbol of d = distance - 1: 0 for 0, else its bit count.
int PositionSymbol(uint32_t d)
{
    // Distance 100 is d = 99 and gives 7, the first shift that leaves 0; d = 8191 gives 13, the
    // last of the 14 symbols.
    int k = 0;
    while (d >> k)
        ++k;
    return k;
}

// The position code of a window of 2^dictBits bytes: 14 symbols with a
// 4-bit count up to 8192 bytes, else dictBits + 1 symbols with a 5-bit
// count.
int PositionCodes(int dictBits)
{
    return dictBits > 13 ? dictBits + 1 : kLh5PosCodes;
}

int PositionCountBits(int dictBits)
{
    return dictBits > 13 ? 5 : 4;
}

int CharCode(const LzToken& t)
{
    return t.length == 0 ? t.literal : t.length + kLengthBias;
}

// One code: its lengths, its codes and, when it has a single used symbol
// (or none), that symbol for the one-symbol form of the format.
struct Code {
    std::vector<uint8_t> lengths;
    std::vector<uint16_t> codes;
    int single = -1;   // >= 0: one-symbol form with this symbol

    // Writes nothing in the one-symbol form: the block's header already names the symbol, so each
    // use of it costs no bits.
    void Put(BitWriter& out, int symbol) const
    {
        if (single < 0)
            out.Put(codes[symbol], lengths[symbol]);
    }
};

Code MakeCode(const std::vector<uint32_t>& freqs)
{
    Code c;
    int used = 0, last = 0;
    for (size_t s = 0; s < freqs.size(); ++s)
        if (freqs[s] != 0) {
            ++used;
            last = static_cast<int>(s);
        }
    // A block without matches has no used position symbol and goes out in the one-symbol form with
    // symbol 0. Here the lengths are all zero and `codes` stays empty, so `single` must be tested
    // before either is used.
    if (used <= 1) {
        c.single = used == 1 ? last : 0;
        c.lengths.assign(freqs.size(), 0);
        return c;
    }
    c.lengths = HuffmanLengths(freqs, kMaxBits);
    c.codes = CanonicalCodes(c.lengths);
    return c;
}

// Number of lengths to send: up to the last nonzero one.
int SentCount(const std::vector<uint8_t>& lengths)
{
    int n = static_cast<int>(lengths.size());
    while (n > 0 && lengths[n - 1] == 0)
        --n;
    return n;
}

// One length of form A: 0-6 in 3 bits; 7 and more as 111, (len - 7) 1 bits, a 0.
void PutFormALength(BitWriter& out, int len)
{
    if (len < 7) {
        out.Put(len, 3);
        return;
    }
    out.Put(7, 3);
    for (int i = 7; i < len; ++i)
        out.Put(1, 1);
    out.Put(0, 1);
}

// Form A: count, lengths, and with zeroRunAt the 2-bit count of zero
// lengths that follow the length at index zeroRunAt - 1.
void PutFormA(BitWriter& out, const Code& code, int countBits, int zeroRunAt)
{
    if (code.single >= 0) {
        out.Put(0, countBits);
        out.Put(code.single, countBits);
        return;
    }
    int n = SentCount(code.lengths);
    out.Put(n, countBits);
    for (int i = 0; i < n;) {
        PutFormALength(out, code.lengths[i++]);
        // With lengths 4 2 3 0 0 5 and zeroRunAt 3, the run is sent as 2 and both zeros are
        // skipped. Zeros beyond the third go out as plain lengths. -1 never equals i, so the
        // position code gets no run field.
        if (i == zeroRunAt) {
            int zeros = 0;
            while (zeros < 3 && i + zeros < n && code.lengths[i + zeros] == 0)
                ++zeros;
            out.Put(zeros, 2);
            i += zeros;
        }
    }
}

// The character lengths as code-length symbols: (symbol, extra bits value).
struct LengthSymbol {
    int symbol;
    int extra;
};

std::vector<LengthSymbol> CharLengthSymbols(const std::vector<uint8_t>& lengths, int n)
{
    std::vector<LengthSymbol> out;
    for (int i = 0; i < n;) {
        if (lengths[i] != 0) {
            // Lengths 1 to 16 become symbols 3 to 18, since symbols 0 to 2 stand for zero lengths.
            out.push_back({lengths[i] + 2, 0});
            ++i;
            continue;
        }
        int run = 0;
        while (i + run < n && lengths[i + run] == 0)
            ++run;
        i += run;
        while (run > 0) {
            if (run <= 2) {
                out.push_back({0, 0});
                --run;
            } else if (run <= 18) {
                out.push_back({1, run - 3});
                run = 0;
            } else if (run == 19) {
                // A run of 19 fits neither run symbol: 1 reaches 18 at most and 2 starts at 20. So
                // one zero goes out alone and the other 18 as symbol 1 with 15.
                out.push_back({0, 0});
                out.push_back({1, 15});
                run = 0;
            } else {
                int take = std::min(run, 531);
                out.push_back({2, take - 20});
                run -= take;
            }
        }
    }
    return out;
}

void PutCharLengths(BitWriter& out, const Code& chars, const Code& lengthCode,
                    const std::vector<LengthSymbol>& symbols)
{
    if (chars.single >= 0) {
        out.Put(0, 9);
        out.Put(chars.single, 9);
        return;
    }
    out.Put(SentCount(chars.lengths), 9);
    for (const LengthSymbol& ls : symbols) {
        lengthCode.Put(out, ls.symbol);
        if (ls.symbol == 1)
            out.Put(ls.extra, 4);
        else if (ls.symbol == 2)
            out.Put(ls.extra, 9);
    }
}

void PutBlock(BitWriter& out, const LzToken* tokens, size_t count, int dictBits)
{
    std::vector<uint32_t> charFreq(kCharCodes, 0), posFreq(PositionCodes(dictBits), 0);
    for (size_t i = 0; i < count; ++i) {
        charFreq[CharCode(tokens[i])]++;
        if (tokens[i].length != 0)
            posFreq[PositionSymbol(tokens[i].distance - 1)]++;
    }
    Code chars = MakeCode(charFreq);
    Code positions = MakeCode(posFreq);

    std::vector<LengthSymbol> lengthSymbols;
    Code lengthCode;
    // A one-symbol character code sends no lengths, so the code-length code has nothing to code
    // and takes the one-symbol form too.
    if (chars.single >= 0) {
        lengthCode.single = 0;
    } else {
        lengthSymbols = CharLengthSymbols(chars.lengths, SentCount(chars.lengths));
        std::vector<uint32_t> lengthFreq(kLengthCodes, 0);
        for (const LengthSymbol& ls : lengthSymbols)
            lengthFreq[ls.symbol]++;
        lengthCode = MakeCode(lengthFreq);
    }

    out.Put(static_cast<uint32_t>(count) & 0xFFFFu, 16);
    PutFormA(out, lengthCode, 5, 3);
    PutCharLengths(out, chars, lengthCode, lengthSymbols);
    PutFormA(out, positions, PositionCountBits(dictBits), -1);

    for (size_t i = 0; i < count; ++i) {
        const LzToken& t = tokens[i];
        chars.Put(out, CharCode(t));
        if (t.length == 0)
            continue;
        uint32_t d = t.distance - 1;
        int k = PositionSymbol(d);
        positions.Put(out, k);
        // Symbols 0 and 1 name d exactly. For d = 99 the top bit follows from k = 7, so only 99 -
        // 64 = 35 goes out, in 6 bits.
        if (k > 1)
            out.Put(d - (1u << (k - 1)), k - 1);
    }
}

}  // namespace

std::vector<uint8_t> EncodeLh5Tokens(const std::vector<LzToken>& tokens, const Lh5Options& options)
{
    BitWriter out;
    // The upper bound is what the 16-bit count can express, with 65536 sent as 0; the lower bound
    // keeps the loop below moving forward.
    const size_t perBlock = std::clamp<size_t>(options.codesPerBlock, 1, 65536);
    for (size_t start = 0; start < tokens.size(); start += perBlock)
        PutBlock(out, tokens.data() + start, std::min(perBlock, tokens.size() - start), options.dictBits);
    return out.Finish();
}

void EncodeLh5(ByteSource& in, const ByteSink& sink, const Lh5Options& options)
{
    LzParams lz;
    // The window must come from the same dictBits that PutBlock sizes its position code by: a
    // match from farther back could need a symbol that code does not have.
    lz.windowSize = 1u << options.dictBits;
    lz.minMatch = kMinMatch;
    lz.maxMatch = kMaxMatch;
    lz.maxChain = options.maxChain;
    lz.lazy = options.lazy;
    BitWriter out;
    LzParseBlocks(in, lz, std::clamp<size_t>(options.codesPerBlock, 1, 65536), [&](const LzToken* t, size_t n) {
        PutBlock(out, t, n, options.dictBits);
        out.Drain(sink);
    });
    out.Drain(sink, true);
}

std::vector<uint8_t> EncodeLh5(const uint8_t* data, size_t size, const Lh5Options& options)
{
    return PackInMemory(data, size, [&](ByteSource& in, const ByteSink& out) { EncodeLh5(in, out, options); });
}

}  // namespace lzhtools
