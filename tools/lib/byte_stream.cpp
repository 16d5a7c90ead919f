/*
 * Serves bytes from memory, appends sink output to a vector, and joins short reads into full ones.
 */
#include "byte_stream.h"

#include <string.h>

#include <algorithm>

namespace lzhtools {

size_t MemorySource::Read(uint8_t* to, size_t max)
{
    size_t n = std::min(max, size_ - pos_);
    if (n != 0)
        memcpy(to, data_ + pos_, n);
    pos_ += n;
    return n;
}

ByteSink AppendTo(std::vector<uint8_t>& out)
{
    // Captures `out` by reference: the vector must outlive the sink.
    return [&out](const uint8_t* bytes, size_t count) { out.insert(out.end(), bytes, bytes + count); };
}

size_t ReadFull(ByteSource& in, uint8_t* to, size_t max)
{
    size_t got = 0;
    while (got < max) {
        size_t n = in.Read(to + got, max - got);
        // A short count is not the end; only 0 is.
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

}  // namespace lzhtools
