// Inputs of four kinds for round trips: text, structured binary, random
// bytes and long runs; each a function of its size and seed.
#ifndef TESTS_COMMON_SAMPLE_DATA_H
#define TESTS_COMMON_SAMPLE_DATA_H

#include <stddef.h>
#include <stdint.h>

#include <random>
#include <string>
#include <vector>

namespace sample {

inline std::vector<uint8_t> Text(size_t n, uint32_t seed = 1)
{
    static const char* const words[] = {"the ", "window ", "of ", "eight ", "kilobytes ", "slides ", "over ",
                                        "a ", "member, ", "and ", "codes ", "repeat\n", "LZH ", "archive "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n)
        s += words[rng() % (sizeof words / sizeof *words)];
    s.resize(n);
    return std::vector<uint8_t>(s.begin(), s.end());
}

inline std::vector<uint8_t> Random(size_t n, uint32_t seed = 2)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

// Structured binary: little-endian records with slowly changing fields.
inline std::vector<uint8_t> Binary(size_t n, uint32_t seed = 3)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    uint32_t counter = 0;
    while (out.size() < n) {
        counter += 1 + rng() % 3;
        uint32_t fields[4] = {counter, counter * 7, 0x1000u + (rng() % 16), 0};
        for (uint32_t f : fields)
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(f >> (8 * i)));
    }
    out.resize(n);
    return out;
}

// Long runs of one byte, some of them spaces like the initial window.
inline std::vector<uint8_t> Runs(size_t n, uint32_t seed = 4)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < n) {
        uint8_t b = rng() % 3 == 0 ? ' ' : static_cast<uint8_t>(rng());
        out.insert(out.end(), 1 + rng() % 2000, b);
    }
    out.resize(n);
    return out;
}

}  // namespace sample

#endif
