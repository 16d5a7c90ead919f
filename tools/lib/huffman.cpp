#include "huffman.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

namespace lzhtools {
namespace {

// Unlimited Huffman code lengths of the used symbols, by merging the two
// lightest subtrees until one remains.
std::vector<int> TreeDepths(const std::vector<uint32_t>& freqs, const std::vector<int>& used)
{
    struct Node {
        uint64_t weight;
        int parent;
    };
    std::vector<Node> nodes;
    using Entry = std::pair<uint64_t, int>;   // weight, node index
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    for (int s : used) {
        nodes.push_back({freqs[s], -1});
        heap.push({freqs[s], static_cast<int>(nodes.size()) - 1});
    }
    while (heap.size() > 1) {
        Entry a = heap.top();
        heap.pop();
        Entry b = heap.top();
        heap.pop();
        nodes.push_back({a.first + b.first, -1});
        int parent = static_cast<int>(nodes.size()) - 1;
        nodes[a.second].parent = parent;
        nodes[b.second].parent = parent;
        heap.push({a.first + b.first, parent});
    }
    std::vector<int> depth(used.size(), 0);
    for (size_t i = 0; i < used.size(); ++i)
        for (int n = static_cast<int>(i); nodes[n].parent >= 0; n = nodes[n].parent)
            ++depth[i];
    return depth;
}

}  // namespace

std::vector<uint8_t> HuffmanLengths(const std::vector<uint32_t>& freqs, int maxBits)
{
    std::vector<uint8_t> lengths(freqs.size(), 0);
    std::vector<int> used;
    for (size_t s = 0; s < freqs.size(); ++s)
        if (freqs[s] != 0)
            used.push_back(static_cast<int>(s));
    if (used.empty())
        return lengths;
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        return lengths;
    }

    // How many codes of each length, lengths above maxBits cut to maxBits.
    std::vector<int> depth = TreeDepths(freqs, used);
    std::vector<uint64_t> count(maxBits + 2, 0);
    for (int d : depth)
        count[std::min(d, maxBits)]++;
    // The cut codes over-subscribe the code space: lengthen the deepest
    // codes that can still grow until the Kraft sum is back at 1 or below.
    auto kraft = [&]() {
        uint64_t sum = 0;
        for (int len = 1; len <= maxBits; ++len)
            sum += count[len] << (maxBits - len);
        return sum;
    };
    const uint64_t full = uint64_t{1} << maxBits;
    while (kraft() > full) {
        int len = maxBits - 1;
        while (count[len] == 0)
            --len;
        count[len]--;
        count[len + 1]++;
    }
    // Shorten codes again while that keeps the sum within 1, so the code
    // stays complete where it can.
    for (bool changed = true; changed;) {
        changed = false;
        for (int len = 2; len <= maxBits; ++len) {
            if (count[len] != 0 && kraft() + (uint64_t{1} << (maxBits - len)) <= full) {
                count[len]--;
                count[len - 1]++;
                changed = true;
                break;
            }
        }
    }

    // The shortest lengths go to the most frequent symbols.
    std::vector<int> order = used;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freqs[a] > freqs[b]; });
    size_t next = 0;
    for (int len = 1; len <= maxBits; ++len)
        for (uint64_t i = 0; i < count[len]; ++i)
            lengths[order[next++]] = static_cast<uint8_t>(len);
    return lengths;
}

std::vector<uint16_t> CanonicalCodes(const std::vector<uint8_t>& lengths)
{
    int maxLen = 0;
    for (uint8_t len : lengths)
        maxLen = std::max<int>(maxLen, len);
    std::vector<uint32_t> count(maxLen + 1, 0), next(maxLen + 2, 0);
    for (uint8_t len : lengths)
        if (len != 0)
            count[len]++;
    uint32_t code = 0;
    for (int len = 1; len <= maxLen; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0)
            codes[s] = static_cast<uint16_t>(next[lengths[s]]++);
    return codes;
}

}  // namespace lzhtools
