// Input read in pieces and output handed on in pieces, so that the
// encoders and lzhmake work on inputs of any size in bounded memory.
#ifndef TOOLS_LIB_BYTE_STREAM_H
#define TOOLS_LIB_BYTE_STREAM_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

namespace lzhtools {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `max` bytes into `to`; 0 at the end.
    virtual size_t Read(uint8_t* to, size_t max) = 0;
};

// Bytes in memory, as a source.
class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Read(uint8_t* to, size_t max) override;

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Receives output bytes in order.
using ByteSink = std::function<void(const uint8_t* bytes, size_t count)>;

// A sink that appends to `out`.
ByteSink AppendTo(std::vector<uint8_t>& out);

// The bytes `encode` (called with a source and a sink) packs `size` bytes
// of `data` into: an encoder's in-memory form.
template <typename Encode>
std::vector<uint8_t> PackInMemory(const uint8_t* data, size_t size, Encode encode)
{
    MemorySource in(data, size);
    std::vector<uint8_t> packed;
    encode(in, AppendTo(packed));
    return packed;
}

// Reads until `max` bytes arrived or the source ended; the count.
size_t ReadFull(ByteSource& in, uint8_t* to, size_t max);

}  // namespace lzhtools

#endif
