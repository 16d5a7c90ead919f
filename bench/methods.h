// The methods the benchmark packs with, each with the project's encoder.
#ifndef BENCH_METHODS_H
#define BENCH_METHODS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace bench {

struct Method {
    const char* name;   // "-lh5-"
    // Packed data of the input, as it goes into the archive.
    std::vector<uint8_t> (*encode)(const std::vector<uint8_t>& data);
};

// Every method that has an encoder, the stored -lh0- first.
const std::vector<Method>& Methods();

}  // namespace bench

#endif
