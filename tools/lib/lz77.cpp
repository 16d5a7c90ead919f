// Hash-chain LZ77 parsing.  Every position whose first bytes can be hashed
// is linked into the chain of its hash; a search walks the chain from the
// newest position back while the distance stays within the window.
#include "lz77.h"

#include <algorithm>

namespace lzhtools {
namespace {

constexpr int kHashBits = 15;
constexpr uint32_t kHashSize = 1u << kHashBits;

struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
};

// Chains positions of equal hash: head_ holds the newest position of a hash, prev_ the one before
// each position, and -1 ends a chain. Calls to Find must not go back, since InsertBefore only adds
// positions and one at or after `pos` would be taken for a candidate. The data are not copied, so
// they must outlive the finder.
class MatchFinder {
public:
    // For a minMatch below 3 two bytes are hashed, as a hash of three would miss most two-byte
    // matches.
    MatchFinder(const uint8_t* data, size_t size, const LzParams& params)
        : data_(data), size_(size), params_(params), head_(kHashSize, -1), prev_(size, -1),
          hashBytes_(params.minMatch < 3 ? 2 : 3)
    {
    }

    // The longest match for `pos` among the positions before it (the
    // nearest one of equal length), cut at maxMatch and at the data's end.
    Match Find(size_t pos)
    {
        InsertBefore(pos);
        Match best;
        const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(params_.maxMatch, size_ - pos));
        // Hash reads hashBytes_ bytes, so the last one or two positions of the data get no search.
        if (limit < params_.minMatch || pos + hashBytes_ > size_)
            return best;
        int32_t candidate = head_[Hash(pos)];
        for (int steps = 0; candidate >= 0 && steps < params_.maxChain; ++steps, candidate = prev_[candidate]) {
            uint32_t distance = static_cast<uint32_t>(pos - static_cast<size_t>(candidate));
            // Chains run from new to old, so the candidates still to come are farther away yet.
            if (distance > params_.windowSize)
                break;
            const uint8_t* a = data_ + pos;
            const uint8_t* b = data_ + candidate;
            // A candidate can beat the best match only if it also agrees at index best.length.
            // That index is below `limit`, as the search stops once a match reaches it.
            if (b[best.length] != a[best.length] || b[0] != a[0])
                continue;
            uint32_t len = 0;
            // The match may run past `pos` into the very bytes it stands for: in a run of equal
            // bytes, distance 1 reaches up to `limit`.
            while (len < limit && a[len] == b[len])
                ++len;
            if (len > best.length) {
                best.length = len;
                best.distance = distance;
                if (len == limit)
                    break;
            }
        }
        // A hash collision or a short agreement can leave a length below minMatch; it is reset to
        // 0, which LzParse reads as no match.
        if (best.length < params_.minMatch)
            best = Match{};
        return best;
    }

private:
    uint32_t Hash(size_t pos) const
    {
        uint32_t h = data_[pos];
        for (int i = 1; i < hashBytes_; ++i)
            h = h * 0x2F1u + data_[pos + i];
        return (h * 2654435761u) >> (32 - kHashBits);
    }

    // Links every position before `pos` into its chain.
    void InsertBefore(size_t pos)
    {
        for (; inserted_ < pos; ++inserted_) {
            if (inserted_ + hashBytes_ > size_)
                continue;
            uint32_t h = Hash(inserted_);
            prev_[inserted_] = head_[h];
            head_[h] = static_cast<int32_t>(inserted_);
        }
    }

    const uint8_t* data_;
    size_t size_;
    LzParams params_;
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
    int hashBytes_;
    size_t inserted_ = 0;
};

LzToken Literal(uint8_t byte)
{
    return LzToken{0, byte, 0};
}

}  // namespace

std::vector<LzToken> LzParse(const uint8_t* data, size_t size, const LzParams& params, size_t start)
{
    std::vector<LzToken> tokens;
    if (start >= size)
        return tokens;
    // The finder gets the data from index 0, so its first Find also links the window before
    // `start` and matches can reach into it.
    MatchFinder finder(data, size, params);
    size_t pos = start;
    Match current = finder.Find(start);
    while (pos < size) {
        if (current.length == 0) {
            tokens.push_back(Literal(data[pos]));
            ++pos;
            if (pos < size)
                current = finder.Find(pos);
            continue;
        }
        // Lazy step: a longer match one byte on is worth a literal first.
        if (params.lazy && current.length < params.maxMatch && pos + 1 < size) {
            Match next = finder.Find(pos + 1);
            // The later match becomes `current` and may give way in turn: with length 3 at pos and
            // 5 at pos + 1, a literal goes out and the 5 is then weighed against the position
            // after it. On a tie the earlier match stays.
            if (next.length > current.length) {
                tokens.push_back(Literal(data[pos]));
                ++pos;
                current = next;
                continue;
            }
        }
        tokens.push_back(LzToken{static_cast<uint16_t>(current.length), 0, current.distance});
        pos += current.length;
        if (pos < size)
            current = finder.Find(pos);
    }
    return tokens;
}

namespace {

// Reads up to `max` bytes of `in` into `buffer` after its first `at`
// bytes, growing it as they arrive (from 64 KiB, doubling), so that a
// small input costs no piece-sized buffer; the count read.
size_t ReadGrowing(ByteSource& in, std::vector<uint8_t>& buffer, size_t at, size_t max)
{
    constexpr size_t kFirstRoom = 64u << 10;
    size_t got = 0;
    while (got < max) {
        if (at + got == buffer.size())
            buffer.resize(at + std::min(max, got + std::max(kFirstRoom, got)));
        size_t n = in.Read(buffer.data() + at + got, std::min(max, buffer.size() - at) - got);
        if (n == 0)
            return got;
        got += n;
    }
    return got;
}

}  // namespace

void LzParsePieces(ByteSource& in, const LzParams& params,
                   const std::function<void(const std::vector<LzToken>&)>& take, size_t pieceSize)
{
    // The window before the piece, then the piece.
    std::vector<uint8_t> buffer;
    size_t window = 0;
    for (;;) {
        size_t got = ReadGrowing(in, buffer, window, pieceSize);
        if (got == 0)
            return;
        size_t end = window + got;
        take(LzParse(buffer.data(), end, params, window));
        size_t keep = std::min<size_t>(params.windowSize, end);
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(end - keep),
                  buffer.begin() + static_cast<std::ptrdiff_t>(end), buffer.begin());
        window = keep;
        if (got < pieceSize)
            return;
    }
}

void LzParseBlocks(ByteSource& in, const LzParams& params, size_t perBlock,
                   const std::function<void(const LzToken* tokens, size_t count)>& block)
{
    std::vector<LzToken> pending;
    LzParsePieces(in, params, [&](const std::vector<LzToken>& tokens) {
        pending.insert(pending.end(), tokens.begin(), tokens.end());
        size_t first = 0;
        // perBlock must be at least 1, or this loop would not end. With 16384 per block and 40000
        // tokens pending, two blocks go out and 7232 tokens wait for the next piece.
        for (; pending.size() - first >= perBlock; first += perBlock)
            block(pending.data() + first, perBlock);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(first));
    });
    if (!pending.empty())
        block(pending.data(), pending.size());
}

std::vector<uint8_t> LzExpand(const std::vector<LzToken>& tokens, uint32_t windowSize,
                              const std::vector<uint8_t>& initialWindow)
{
    std::vector<uint8_t> ring(windowSize, 0x20);
    std::copy_n(initialWindow.begin(), std::min<size_t>(initialWindow.size(), windowSize), ring.begin());
    std::vector<uint8_t> out;
    uint32_t pos = 0;
    auto put = [&](uint8_t byte) {
        ring[pos] = byte;
        pos = (pos + 1) % windowSize;
        out.push_back(byte);
    };
    for (const LzToken& t : tokens) {
        if (t.length == 0) {
            put(t.literal);
            continue;
        }
        // Adding windowSize keeps the unsigned difference from wrapping: at pos 5 in a ring of
        // 8192, distance 10 starts at index 8187.
        uint32_t source = (pos + windowSize - t.distance % windowSize) % windowSize;
        for (uint32_t i = 0; i < t.length; ++i)
            put(ring[(source + i) % windowSize]);
    }
    return out;
}

}  // namespace lzhtools
