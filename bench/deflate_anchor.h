// The yardstick for the LZ77-and-Huffman methods: the same input as a raw
// deflate stream, made by zlib at level 9 with a window as large as the
// method's (8 KiB for -lh4-/-lh5-, 32 KiB, deflate's largest, for the
// wider ones -lh6-, -lh7- and -lhx-), and decoded
// by libdeflate, the fastest deflate decoder at hand.  A method's MB/s over
// libdeflate's on the same input, timed in the same run, is its ratio.
#ifndef BENCH_DEFLATE_ANCHOR_H
#define BENCH_DEFLATE_ANCHOR_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct libdeflate_decompressor;

namespace bench {

// The deflate window (zlib's windowBits) a method is measured against, or
// 0 for a method that has no deflate counterpart.
int AnchorWindowBits(const std::string& method);

// `data` as a raw deflate stream (no zlib or gzip wrapper), zlib level 9;
// empty if zlib fails.
std::vector<uint8_t> DeflateRaw(const std::vector<uint8_t>& data, int windowBits);

// One deflate stream and a decompressor with its output room, for timing
// one decompression after another.
class DeflateAnchor {
public:
    DeflateAnchor(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& original);
    ~DeflateAnchor();
    DeflateAnchor(const DeflateAnchor&) = delete;
    DeflateAnchor& operator=(const DeflateAnchor&) = delete;

    // One whole decompression; false if it failed or its bytes differ
    // from the original (compared the first time only, so that later
    // runs time the decompression alone).
    bool DecompressOnce();

    size_t packedSize() const { return stream_.size(); }

private:
    const std::vector<uint8_t>& stream_;
    const std::vector<uint8_t>& original_;
    std::vector<uint8_t> out_;
    libdeflate_decompressor* decompressor_;
    bool checked_ = false;
};

}  // namespace bench

#endif
