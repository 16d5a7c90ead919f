// Inputs of the benchmark, made in memory from a fixed seed, so every run
// packs and times the same bytes.
#ifndef BENCH_INPUTS_H
#define BENCH_INPUTS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace bench {

// Prose-like text: words of a generated vocabulary drawn with a Zipf-like
// skew, sentences and paragraphs, lines wrapped at 72 columns.  Packs to
// roughly a third of its size, as natural-language text does.
std::vector<uint8_t> MakeText(size_t size);

// Match-heavy prose: sentences drawn with a skew from a pool of a few
// thousand, some with a word changed, wrapped as text is; packs to about a
// quarter of its size or better, like manuals, logs of messages and
// collected correspondence.
std::vector<uint8_t> MakeProse(size_t size);

// Structured binary: a mix of fixed-size records (counters, timestamps,
// enumerations, short names, padding), 16-bit sampled signals with noise,
// and tables of little-endian integers; packs to about half its size or
// better, like program and database files.
std::vector<uint8_t> MakeBinary(size_t size);

}  // namespace bench

#endif
