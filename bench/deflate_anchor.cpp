/*
 * Makes a reference deflate stream with zlib and decodes it repeatedly with libdeflate. Each
 * decode writes into the same buffer, allocated once at the original's size. The stream and the
 * original are held by reference, so both must outlive the anchor.
 */
#include "deflate_anchor.h"

#include <libdeflate.h>
#include <string.h>
#include <zlib.h>

namespace bench {

int AnchorWindowBits(const std::string& method)
{
    if (method == "-lh4-" || method == "-lh5-")
        return 13;
    if (method == "-lh6-" || method == "-lh7-" || method == "-lhx-")
        return 15;
    return 0;
}

std::vector<uint8_t> DeflateRaw(const std::vector<uint8_t>& data, int windowBits)
{
    z_stream z;
    // Null zalloc and zfree make deflateInit2 use zlib's own allocator.
    memset(&z, 0, sizeof z);
    // A negative windowBits asks for raw deflate; memory level 8 is zlib's own default.
    if (deflateInit2(&z, 9, Z_DEFLATED, -windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // With room for the worst case, a single Z_FINISH call can complete the stream, so no output
    // loop is needed.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        return {};
    return out;
}

DeflateAnchor::DeflateAnchor(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& original)
    : stream_(stream), original_(original), out_(original.size()), decompressor_(libdeflate_alloc_decompressor())
{
}

DeflateAnchor::~DeflateAnchor()
{
    if (decompressor_ != nullptr)
        libdeflate_free_decompressor(decompressor_);
}

bool DeflateAnchor::DecompressOnce()
{
    // A failed allocation in the constructor first shows here.
    if (decompressor_ == nullptr || stream_.empty())
        return false;
    size_t produced = 0;
    libdeflate_result result = libdeflate_deflate_decompress(decompressor_, stream_.data(), stream_.size(),
                                                             out_.data(), out_.size(), &produced);
    // Output that is too long fails in libdeflate for lack of room; output that is too short
    // succeeds there and is caught by the count.
    if (result != LIBDEFLATE_SUCCESS || produced != original_.size())
        return false;
    // A mismatch leaves checked_ false, so the next call compares again.
    if (!checked_)
        checked_ = memcmp(out_.data(), original_.data(), produced) == 0;
    return checked_;
}

}  // namespace bench
