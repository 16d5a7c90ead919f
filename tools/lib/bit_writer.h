// Writes a bit stream most significant bit first, in the order the
// filter's bit reader takes it.
#ifndef TOOLS_LIB_BIT_WRITER_H
#define TOOLS_LIB_BIT_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "byte_stream.h"

namespace lzhtools {

class BitWriter {
public:
    // The low `bits` bits of `value` (0-32 bits), highest first.
    void Put(uint32_t value, int bits);
    // A pattern of '0' and '1' characters; any other character is skipped
    // (so "111 0 1010" reads well in tests).
    void PutPattern(const std::string& pattern);
    // Bits written so far.
    size_t BitCount() const { return (drained_ + bytes_.size()) * 8 + pending_; }
    // The bytes written, the last one completed with 0 bits.
    std::vector<uint8_t> Finish() const;
    // Hands the whole bytes written so far to `sink` and forgets them (the
    // unfinished byte stays); with `finish`, also that byte, completed with
    // 0 bits.
    void Drain(const ByteSink& sink, bool finish = false);

private:
    std::vector<uint8_t> bytes_;
    size_t drained_ = 0;     // bytes handed to a sink
    uint32_t partial_ = 0;   // the low `pending_` bits are the unfinished byte
    int pending_ = 0;
};

}  // namespace lzhtools

#endif
