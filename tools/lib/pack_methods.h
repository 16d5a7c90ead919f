// Every method the project's tools can pack, with its encoder: the one
// table that lzhmake, the benchmark, the tests and the fuzz seeds go by.
#ifndef TOOLS_LIB_PACK_METHODS_H
#define TOOLS_LIB_PACK_METHODS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "byte_stream.h"
#include "lh5_encoder.h"

namespace lzhtools {

struct PackMethod {
    const char* name;   // "-lh5-"
    bool stored;        // the packed data are the input itself
    // The block methods' encoder settings (-lh4- to -lhx-); null for the
    // other methods.
    Lh5Options (*blockOptions)();
    // Packs all of `in` into `out`, a piece at a time.
    void (*pack)(ByteSource& in, const ByteSink& out);
    // Packed data of `data`, as they go into an archive.
    std::vector<uint8_t> (*encode)(const std::vector<uint8_t>& data);
};

// The stored methods -lh0- and -lz4-, then every compressed method with an
// encoder.
const std::vector<PackMethod>& PackMethods();

// The method of that name ("-lh5-"), or null.
const PackMethod* FindPackMethod(const std::string& name);

}  // namespace lzhtools

#endif
