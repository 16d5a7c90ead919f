/*
 * Gathers bits in a partial byte, moves each full byte to a buffer, and completes the last one
 * with 0 bits either in a copy or on the way to a sink.
 */
#include "bit_writer.h"

namespace lzhtools {

void BitWriter::Put(uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        partial_ = (partial_ << 1) | ((value >> i) & 1u);
        if (++pending_ == 8) {
            bytes_.push_back(static_cast<uint8_t>(partial_));
            partial_ = 0;
            pending_ = 0;
        }
    }
}

void BitWriter::PutPattern(const std::string& pattern)
{
    for (char c : pattern)
        if (c == '0' || c == '1')
            Put(c == '1' ? 1u : 0u, 1);
}

std::vector<uint8_t> BitWriter::Finish() const
{
    std::vector<uint8_t> out = bytes_;
    // Three pending bits 101 shift left by 5 and give 0xA0.
    if (pending_ != 0)
        out.push_back(static_cast<uint8_t>(partial_ << (8 - pending_)));
    return out;
}

void BitWriter::Drain(const ByteSink& sink, bool finish)
{
    if (finish && pending_ != 0) {
        bytes_.push_back(static_cast<uint8_t>(partial_ << (8 - pending_)));
        partial_ = 0;
        pending_ = 0;
    }
    if (!bytes_.empty())
        sink(bytes_.data(), bytes_.size());
    // Counted before the clear, so BitCount still covers bytes already handed on.
    drained_ += bytes_.size();
    bytes_.clear();
}

}  // namespace lzhtools
