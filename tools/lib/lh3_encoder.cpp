/*
 * Splits the LZ77 tokens of the input into blocks and writes each as a code count, a table of
 * character/length code lengths, a position table and then the coded tokens. A block is gone
 * through twice, since the frequencies must be known before the tables that precede the codes. The
 * codes are built from the lengths the two table writers return, so these must agree with what was
 * written. Output drains to the sink after each block, and the unfinished byte carries into the
 * next.
 */
#include "lh3_encoder.h"

#include <algorithm>

#include "bit_writer.h"
#include "huffman.h"
#include "vu_dov/decoders/lh1_lh3_positions.h"

namespace lzhtools {
namespace {

constexpr int kCharCodes = 286;
constexpr int kPosCodes = 128;
constexpr uint32_t kLongLengthCode = 285;  // followed by 8 bits
constexpr uint32_t kMaxMatch = 256;

// The character/length code of a token, and the 8 bits after code 285.
uint32_t CharCode(const LzToken& t)
{
    // Length 3 gives 256 and 31 gives 284; 32 and above share 285, whose 8 extra bits hold length
    // - 32, up to 224 for 256.
    return t.length == 0 ? t.literal : std::min<uint32_t>(t.length + 253u, kLongLengthCode);
}

uint32_t PositionValue(const LzToken& t)
{
    return t.distance - 1;
}

std::vector<uint8_t> FixedPositionLengths()
{
    std::vector<uint8_t> lengths(kPosCodes);
    FillFixedPositionLengths(1, kPosCodes, lengths.data());
    return lengths;
}

// Bits the codes of `freqs` take with `lengths`.
uint64_t CodedBits(const std::vector<uint32_t>& freqs, const std::vector<uint8_t>& lengths)
{
    uint64_t bits = 0;
    for (size_t s = 0; s < freqs.size(); ++s)
        bits += static_cast<uint64_t>(freqs[s]) * lengths[s];
    return bits;
}

int UsedCount(const std::vector<uint32_t>& freqs)
{
    return static_cast<int>(std::count_if(freqs.begin(), freqs.end(), [](uint32_t f) { return f != 0; }));
}

int OnlyUsed(const std::vector<uint32_t>& freqs)
{
    // Gives freqs.size() when nothing is used, so callers first check that exactly one code is.
    return static_cast<int>(std::find_if(freqs.begin(), freqs.end(), [](uint32_t f) { return f != 0; }) -
                            freqs.begin());
}

class BlockWriter {
public:
    BlockWriter(BitWriter& out, const Lh3Options& options) : out_(out), options_(options) {}

    void Write(const LzToken* tokens, size_t count)
    {
        std::vector<uint32_t> charFreq(kCharCodes, 0), posFreq(kPosCodes, 0);
        for (size_t i = 0; i < count; ++i) {
            ++charFreq[CharCode(tokens[i])];
            if (tokens[i].length != 0)
                ++posFreq[PositionValue(tokens[i]) >> 6];
        }
        // A full block of 65536 codes is written as 0.
        out_.Put(static_cast<uint32_t>(count & 0xFFFF), 16);
        std::vector<uint8_t> charLen = WriteCharLengths(charFreq);
        std::vector<uint8_t> posLen = WritePositionLengths(posFreq);
        std::vector<uint16_t> charCodes = CanonicalCodes(charLen);
        std::vector<uint16_t> posCodes = CanonicalCodes(posLen);
        for (size_t i = 0; i < count; ++i) {
            const LzToken& t = tokens[i];
            uint32_t code = CharCode(t);
            out_.Put(charCodes[code], charLen[code]);
            if (code == kLongLengthCode)
                out_.Put(t.length + 253u - kLongLengthCode, 8);
            if (t.length != 0) {
                uint32_t d = PositionValue(t);
                out_.Put(posCodes[d >> 6], posLen[d >> 6]);
                // Distance 1001 gives d = 1000: position code 15, then 40 in the low 6 bits.
                out_.Put(d & 63, 6);
            }
        }
    }

private:
    // The lengths as written; a single used code is written in its own
    // form and gets length 0 (it takes no bits).
    std::vector<uint8_t> WriteCharLengths(const std::vector<uint32_t>& freq)
    {
        if (UsedCount(freq) == 1) {
            // Three lengths of 1 cannot belong to one prefix code, so this never collides with a
            // real table; the code itself follows in 9 bits.
            out_.PutPattern("10000 10000 10000");
            out_.Put(static_cast<uint32_t>(OnlyUsed(freq)), 9);
            return std::vector<uint8_t>(kCharCodes, 0);
        }
        std::vector<uint8_t> lengths = HuffmanLengths(freq, 16);
        for (uint8_t l : lengths) {
            if (l == 0) {
                out_.Put(0, 1);
            } else {
                out_.Put(1, 1);
                out_.Put(l - 1u, 4);
            }
        }
        return lengths;
    }

    std::vector<uint8_t> WritePositionLengths(const std::vector<uint32_t>& freq)
    {
        static const std::vector<uint8_t> fixed = FixedPositionLengths();
        int used = UsedCount(freq);
        // A block without matches takes the one-bit fixed form whatever the option says.
        if (options_.positions == Lh3Positions::Fixed || used == 0) {
            out_.Put(0, 1);
            return fixed;
        }
        if (used == 1) {
            out_.PutPattern("1 0001 0001 0001");
            out_.Put(static_cast<uint32_t>(OnlyUsed(freq)), 7);
            return std::vector<uint8_t>(kPosCodes, 0);
        }
        // 15 is the most a 4-bit field holds, with 0 kept for unused codes.
        std::vector<uint8_t> own = HuffmanLengths(freq, 15);
        // The block's own table costs 4 bits for each of 128 codes, 512 in all, and must win that
        // back: 3000 bits fixed against 2500 own stays fixed. A tie stays fixed too.
        if (options_.positions == Lh3Positions::Smallest &&
            CodedBits(freq, fixed) <= CodedBits(freq, own) + 4 * kPosCodes) {
            out_.Put(0, 1);
            return fixed;
        }
        out_.Put(1, 1);
        for (uint8_t l : own)
            out_.Put(l, 4);
        return own;
    }

    BitWriter& out_;
    const Lh3Options& options_;
};

}  // namespace

void EncodeLh3(ByteSource& in, const ByteSink& sink, const Lh3Options& options)
{
    BitWriter out;
    BlockWriter blocks(out, options);
    // The upper clamp is the most the 16-bit count can express; a setting of 0 is raised to 1.
    LzParseBlocks(in, {.windowSize = 8192, .maxMatch = kMaxMatch, .maxChain = options.maxChain},
                  std::clamp<uint32_t>(options.codesPerBlock, 1, 65536), [&](const LzToken* t, size_t n) {
                      blocks.Write(t, n);
                      out.Drain(sink);
                  });
    out.Drain(sink, true);
}

std::vector<uint8_t> EncodeLh3(const uint8_t* data, size_t size, const Lh3Options& options)
{
    return PackInMemory(data, size, [&](ByteSource& in, const ByteSink& out) { EncodeLh3(in, out, options); });
}

}  // namespace lzhtools
