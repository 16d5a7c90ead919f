// `lzhview extract` of archives whose cost is the file system's, not the
// decoder's: many small members spread over directories (files per
// second), and a great many directory entries (peak memory).
#ifndef BENCH_EXTRACT_SCALE_H
#define BENCH_EXTRACT_SCALE_H

#include <stdint.h>

#include <string>

namespace bench {

struct ScaleShapes {
    uint32_t files = 20000;         // small members, 100 to a directory
    uint32_t directories = 200000;  // directory entries, 200 below each top one
};

// Writes both archives into `dir`, extracts each `runs` times into a
// scratch directory there (emptied before each run, outside the timing)
// with `lzhview` and prints the times and the peak resident set.
void TimeExtractionAtScale(const std::string& lzhview, const std::string& dir, const ScaleShapes& shapes, int runs,
                           bool keep);

}  // namespace bench

#endif
