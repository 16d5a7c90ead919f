/*
 * Generates the benchmark's inputs from fixed seeds, so that a given size is meant to give the
 * same data on each run. MakeText and MakeProse draw skewed words from an invented vocabulary and
 * wrap them into lines, but MakeProse first builds a stock of sentences and repeats those, which
 * gives much longer matches. MakeBinary strings together stretches of records, samples and table
 * entries in random order. Each of them writes past the requested size and then cuts the result to
 * it.
 */
#include "inputs.h"

#include <math.h>
#include <string.h>

#include <string>

namespace bench {
namespace {

// xorshift32: small, fast, the same sequence everywhere.
struct Random {
    // Must not start at zero, since the shifts and xors would then yield zero for ever; from any
    // other seed zero is never reached.
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // `n` must not be zero; the result runs from 0 to n - 1.
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// The vowel is never empty, so each word has at least one letter and starts with a lowercase one,
// which NextWord needs to capitalise it. The same word may occur twice.
std::vector<std::string> MakeVocabulary(Random& rng, size_t count)
{
    static const char* const kOnsets[] = {"", "b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s", "t",
                                          "v", "w", "th", "st", "br", "ch", "sh", "pr", "tr", "gr"};
    static const char* const kVowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai", "ee", "y"};
    static const char* const kCodas[] = {"", "", "n", "r", "s", "t", "nd", "ng", "ll", "st", "rd", "ck"};
    std::vector<std::string> words;
    words.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string w;
        // Words up to index count / 4 have one to three syllables, later ones up to four, so the
        // words SkewedIndex favours tend to be shorter.
        uint32_t syllables = 1 + rng.Below(3) + (i > count / 4 ? rng.Below(2) : 0);
        for (uint32_t s = 0; s < syllables; ++s) {
            w += kOnsets[rng.Below(sizeof kOnsets / sizeof kOnsets[0])];
            w += kVowels[rng.Below(sizeof kVowels / sizeof kVowels[0])];
            w += kCodas[rng.Below(sizeof kCodas / sizeof kCodas[0])];
        }
        words.push_back(w);
    }
    return words;
}

// A word index with a Zipf-like skew: low indexes are far more frequent.
size_t SkewedIndex(Random& rng, size_t count)
{
    // The top 24 bits give u from 0 to just under 1, and count to the power u spreads the draws
    // evenly over the logarithm of the index. For 6000 words u = 0.5 gives 77.46, hence index 76:
    // about half of all draws fall on the first 77 words.
    double u = (rng.Next() >> 8) / static_cast<double>(1u << 24);
    size_t i = static_cast<size_t>(pow(static_cast<double>(count), u)) - 1;
    return i < count ? i : count - 1;
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    // Low byte first: 0x1234 is stored as 34 12.
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// 64-byte records of a log or database table.
void AppendRecords(std::vector<uint8_t>& out, Random& rng, size_t bytes, uint32_t& id, uint32_t& clock)
{
    static const char* const kNames[] = {"alpha", "beta", "gamma", "delta", "omega", "sigma", "kappa", "zeta"};
    // A record takes 60 bytes: 16 of numbers, 16 of name and 28 of counters. Only whole records
    // are written, so the last one may pass `end`.
    for (size_t end = out.size() + bytes; out.size() < end;) {
        Put32(out, id++);
        clock += 1 + rng.Below(40);
        Put32(out, clock);
        Put16(out, rng.Below(6));                 // a status
        Put16(out, 0x8000 | rng.Below(3));        // flags
        Put32(out, rng.Below(100000));            // an amount
        char name[16] = {};
        const char* n = kNames[rng.Below(8)];
        memcpy(name, n, strlen(n));
        out.insert(out.end(), name, name + sizeof name);
        // Counter i steps by 3 once in 64 << i records: the first every 64, the last every 4096.
        // `id` has already moved on to the next record here.
        for (int i = 0; i < 7; ++i)               // counters that rarely change
            Put32(out, (id / (64u << i)) * 3);
    }
}

// A 16-bit signal: two slow tones plus a little noise.
void AppendSamples(std::vector<uint8_t>& out, Random& rng, size_t bytes, double& phase)
{
    for (size_t end = out.size() + bytes; out.size() < end;) {
        phase += 0.01;
        double v = 9000 * sin(phase) + 3000 * sin(phase * 7.3) + static_cast<double>(rng.Below(64)) - 32;
        // The sum stays within about 12032 either way, so it fits 16 bits. It goes through int32_t
        // because converting a negative double straight to an unsigned type is undefined.
        Put16(out, static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFFF);
    }
}

// Offsets and sizes, as in a program's relocation or index tables.
void AppendTable(std::vector<uint8_t>& out, Random& rng, size_t bytes, uint32_t& offset)
{
    for (size_t end = out.size() + bytes; out.size() < end;) {
        // Steps are multiples of 4 from 4 to 64, so offsets keep their alignment and both columns
        // climb together.
        offset += 4 * (1 + rng.Below(16));
        Put32(out, offset);
        Put32(out, 0x00400000u + offset);
    }
}

// Words of the vocabulary drawn with a skew into sentences; each word as
// it is, capitalised at a sentence's start and followed by the punctuation
// that ends it.  `sentenceEnd` says whether the last word ended one.
std::string NextWord(Random& rng, const std::vector<std::string>& words, bool* sentenceEnd)
{
    std::string w = words[SkewedIndex(rng, words.size())];
    if (*sentenceEnd)
        w[0] = static_cast<char>(w[0] - 'a' + 'A');
    *sentenceEnd = false;
    // Of 100 values 8 end the sentence, 6 add a comma and 1 a semicolon, so a sentence averages
    // 12.5 words.
    uint32_t r = rng.Below(100);
    if (r < 8) {
        w += '.';
        *sentenceEnd = true;
    } else if (r < 14) {
        w += ',';
    } else if (r == 14) {
        w += ';';
    }
    return w;
}

// Lines wrapped at 72 columns, paragraphs split by an empty line.
struct WrappedText {
    std::vector<uint8_t> out;
    size_t column = 0;

    void Word(const std::string& w)
    {
        // The 1 stands for the space before the word: at column 60 a word of 11 characters still
        // fits, one of 12 starts a new line.
        if (column + 1 + w.size() > 72) {
            out.push_back('\n');
            column = 0;
        } else if (column != 0) {
            out.push_back(' ');
            ++column;
        }
        out.insert(out.end(), w.begin(), w.end());
        column += w.size();
    }
    void Paragraph()
    {
        // The first newline ends the current line, the second makes the empty one.
        out.push_back('\n');
        out.push_back('\n');
        column = 0;
    }
};

}  // namespace

std::vector<uint8_t> MakeText(size_t size)
{
    Random rng(0x5EED1234u);
    std::vector<std::string> words = MakeVocabulary(rng, 6000);
    WrappedText text;
    text.out.reserve(size + 128);
    bool sentenceEnd = true;
    while (text.out.size() < size) {
        text.Word(NextWord(rng, words, &sentenceEnd));
        if (sentenceEnd && rng.Below(12) == 0)
            text.Paragraph();
    }
    text.out.resize(size);
    return text.out;
}

std::vector<uint8_t> MakeProse(size_t size)
{
    Random rng(0x9B05E77u);
    std::vector<std::string> words = MakeVocabulary(rng, 3000);
    // Built before any output, so that the skewed draws below bring back whole sentences, not just
    // words.
    std::vector<std::vector<std::string>> sentences(4000);
    for (std::vector<std::string>& sentence : sentences) {
        bool sentenceEnd = true;
        do
            sentence.push_back(NextWord(rng, words, &sentenceEnd));
        while (!sentenceEnd);
    }
    WrappedText text;
    text.out.reserve(size + 4096);
    while (text.out.size() < size) {
        const std::vector<std::string>& sentence = sentences[SkewedIndex(rng, sentences.size())];
        // Now and then a sentence comes back with one word changed.
        size_t changed = rng.Below(4) == 0 ? rng.Below(static_cast<uint32_t>(sentence.size())) : sentence.size();
        // When `changed` equals the sentence's size no index matches and the sentence is repeated
        // as it is. A replacement is a bare vocabulary word, with no capital or punctuation added.
        for (size_t i = 0; i < sentence.size(); ++i)
            text.Word(i == changed ? words[SkewedIndex(rng, words.size())] : sentence[i]);
        if (rng.Below(10) == 0)
            text.Paragraph();
    }
    text.out.resize(size);
    return text.out;
}

std::vector<uint8_t> MakeBinary(size_t size)
{
    Random rng(0xB1A5EEDu);
    std::vector<uint8_t> out;
    out.reserve(size + 65536);
    // Kept outside the loop and passed by reference, so that ids, times, offsets and the wave
    // carry on where the last stretch of their kind stopped.
    uint32_t id = 1, clock = 1600000000u, offset = 0x1000;
    double phase = 0;
    while (out.size() < size) {
        size_t part = 16384 + rng.Below(49152);
        switch (rng.Below(3)) {
        case 0:
            AppendRecords(out, rng, part, id, clock);
            break;
        case 1:
            AppendSamples(out, rng, part, phase);
            break;
        default:
            AppendTable(out, rng, part, offset);
            break;
        }
    }
    out.resize(size);
    return out;
}

}  // namespace bench
