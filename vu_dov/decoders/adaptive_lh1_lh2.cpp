// The adaptive Huffman model of -lh1- and -lh2-: building the trees at a
// member's start, the class-keeping increment, the rebuild and the growth
// of the position tree (the format is described in adaptive_lh1_lh2.h).
#include "adaptive_lh1_lh2.h"

namespace {

inline int16_t take_class(LzhInstance* inst)
{
    return inst->classStock[inst->classAvail++];
}

inline void return_class(int16_t id, LzhInstance* inst)
{
    inst->classStock[--inst->classAvail] = id;
}

// Node `node` has just received child value v: point the children's
// parent links, or the leaf's leafNode entry, at it.
inline __attribute__((always_inline)) void link_to(int32_t node, int16_t v, LzhInstance* inst)
{
    if (v > 0) {
        inst->parent[v - 1] = static_cast<int16_t>(node);
        inst->parent[v] = static_cast<int16_t>(node);
    } else {
        inst->leafNode[~v] = static_cast<int16_t>(node);
    }
}

inline void link_node(int32_t node, LzhInstance* inst)
{
    link_to(node, inst->child[node], inst);
}

// Node p keeps its place and joins the class of p - 1 when their counts
// are now equal; otherwise it opens a class of its own.
inline __attribute__((always_inline)) void join_or_open_class(int32_t p, LzhInstance* inst)
{
    if (inst->freq[p] == inst->freq[p - 1]) {
        inst->freqClass[p] = inst->freqClass[p - 1];
    } else {
        int16_t id = take_class(inst);
        inst->freqClass[p] = id;
        inst->classLeader[id] = static_cast<int16_t>(p);
    }
}

// Fills the first-bits entries of the strings that begin with the `depth`
// bits `prefix` (fewer than 6), the way from the root to node s, and marks
// every slot passed above the sixth bit as near the root.
void fill_prefix_entries(int32_t s, uint32_t prefix, uint32_t depth, int32_t root, LzhInstance* inst)
{
    uint16_t* const table = prefix_table(root, inst);
    uint8_t* const nearRoot = near_root_marks(inst);
    const int16_t* const child = inst->child;
    const uint32_t first = prefix << (kPrefixBits - depth);
    const uint32_t count = 1u << (kPrefixBits - depth);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t node = s;
        uint32_t taken = depth;
        uint32_t rest = i << (32 - kPrefixBits + depth);   // the string's bits after the prefix
        while (taken < kPrefixBits) {
            nearRoot[node] = 1;
            if (child[node] < 0)
                break;
            node = child[node] - static_cast<int32_t>(rest >> 31);
            rest <<= 1;
            ++taken;
        }
        table[first + i] = static_cast<uint16_t>(node | taken << kPrefixTakenShift);
    }
}

// The table and marks of a tree built anew over nodes start ... end - 1:
// marks left from its old shape are cleared first.
void fill_prefix_table(int32_t start, int32_t end, LzhInstance* inst)
{
    uint8_t* const nearRoot = near_root_marks(inst);
    for (int32_t i = start; i < end; ++i)
        nearRoot[i] = 0;
    fill_prefix_entries(start, 0, 0, start, inst);
}

// Node s of the tree at `root` holds new content: when it lies fewer than
// 6 bits below the root, the entries of the strings through it are filled
// again (an entry of a node further down names that node or one above it,
// whatever it holds).  The way up gives its bits (1 for the first node of
// a pair); a marked slot found deeper loses its mark.
void refill_prefix_entries(int32_t s, int32_t root, LzhInstance* inst)
{
    uint32_t prefix = 0;
    uint32_t depth = 0;
    for (int32_t at = s; at != root; ++depth) {
        if (depth + 1 == kPrefixBits) {
            near_root_marks(inst)[s] = 0;
            return;
        }
        int32_t up = inst->parent[at];
        prefix |= static_cast<uint32_t>(at == inst->child[up] - 1) << depth;
        at = up;
    }
    fill_prefix_entries(s, prefix, depth, root, inst);
}

// Pass 1 of a rebuild: the leaves of start ... end - 1, in their order,
// move to the front with their counts halved (rounded up); every class of
// the tree goes back to the stock.  One past the last leaf.
int32_t gather_leaves(int32_t start, int32_t end, LzhInstance* inst)
{
    int32_t j = start;
    for (int32_t i = start; i < end; ++i) {
        if (inst->child[i] < 0) {
            inst->freq[j] = static_cast<uint16_t>((inst->freq[i] + 1u) / 2);
            inst->child[j] = inst->child[i];
            ++j;
        }
        int16_t id = inst->freqClass[i];
        if (inst->classLeader[id] == i)
            return_class(id, inst);
    }
    return j;
}

// Pass 2: fills the nodes from the back.  Each pair (k, k + 1) gets its
// internal node ahead of every unplaced leaf whose count is not above the
// pair's sum, so of equal counts the internal node comes first.
void build_from_back(int32_t start, int32_t end, int32_t leafEnd, LzhInstance* inst)
{
    int32_t i = end - 1;
    int32_t j = leafEnd - 1;
    int32_t k = end - 2;
    while (i >= start) {
        for (; i >= k; --i, --j) {
            inst->freq[i] = inst->freq[j];
            inst->child[i] = inst->child[j];
        }
        uint16_t f = static_cast<uint16_t>(inst->freq[k] + inst->freq[k + 1]);
        int32_t l = start;
        while (f < inst->freq[l])
            ++l;
        for (; j >= l; --i, --j) {
            inst->freq[i] = inst->freq[j];
            inst->child[i] = inst->child[j];
        }
        inst->freq[i] = f;
        inst->child[i] = static_cast<int16_t>(k + 1);
        --i;
        k -= 2;
    }
}

// Pass 3: parent links, leaf slots and one class per run of equal counts.
void link_and_classify(int32_t start, int32_t end, LzhInstance* inst)
{
    uint16_t prev = 0;
    for (int32_t a = start; a < end; ++a) {
        link_node(a, inst);
        if (inst->freq[a] == prev) {
            inst->freqClass[a] = inst->freqClass[a - 1];
        } else {
            int16_t id = take_class(inst);
            inst->freqClass[a] = id;
            inst->classLeader[id] = static_cast<int16_t>(a);
            prev = inst->freq[a];
        }
    }
}

}  // namespace

void start_c_dyn(LzhInstance* inst)
{
    int32_t n = inst->charCodeCount;
    inst->escapeCode = n < inst->maxMatch + 254 ? static_cast<uint32_t>(n - 1) : 512u;

    // Every id in the stock, no node in a class and every count 0xFFFF,
    // which no counted node reaches: the slot after the last node of either
    // tree then never holds a class in use nor the count of the node before
    // it, and nothing an earlier member left behind is seen.
    for (int32_t i = 0; i < kDynNodes; ++i) {
        inst->classStock[i] = static_cast<int16_t>(i);
        inst->freqClass[i] = 0;
        inst->freq[i] = 0xFFFF;
    }
    for (int32_t s = 0; s < n; ++s) {
        int32_t x = 2 * n - 2 - s;
        inst->freq[x] = 1;
        inst->child[x] = static_cast<int16_t>(~s);
        inst->leafNode[s] = static_cast<int16_t>(x);
        inst->freqClass[x] = 1;
    }
    inst->classAvail = 2;
    inst->classLeader[1] = static_cast<int16_t>(n - 1);

    for (int32_t i = n - 2; i >= 0; --i) {
        int32_t j = 2 * i + 2;
        inst->freq[i] = static_cast<uint16_t>(inst->freq[j - 1] + inst->freq[j]);
        inst->child[i] = static_cast<int16_t>(j);
        inst->parent[j - 1] = static_cast<int16_t>(i);
        inst->parent[j] = static_cast<int16_t>(i);
        if (inst->freq[i] == inst->freq[i + 1]) {
            inst->freqClass[i] = inst->freqClass[i + 1];
            inst->classLeader[inst->freqClass[i]] = static_cast<int16_t>(i);
        } else {
            int16_t id = take_class(inst);
            inst->freqClass[i] = id;
            inst->classLeader[id] = static_cast<int16_t>(i);
        }
    }
    fill_prefix_table(kCharRoot, kDynNodes, inst);
}

void start_p_dyn(LzhInstance* inst)
{
    inst->freq[kPosRoot] = 1;
    inst->child[kPosRoot] = static_cast<int16_t>(~kPosLeafBase);
    inst->leafNode[kPosLeafBase] = kPosRoot;
    int16_t id = take_class(inst);
    inst->freqClass[kPosRoot] = id;
    inst->classLeader[id] = kPosRoot;

    inst->posLastNode = kPosRoot;
    inst->posTotal = 0;
    inst->posLimit = 1u << inst->dictBits;
    inst->nextPosCount = kPosLeafBytes;
    fill_prefix_entries(kPosRoot, 0, 0, kPosRoot, inst);
}

// Counts are exact classes: within a tree, p - 1 shares p's class exactly
// when it has p's count.
int32_t swap_inc(int32_t p, LzhInstance* inst)
{
    uint16_t* const freq = inst->freq;
    const uint32_t f = freq[p];
    const int16_t b = inst->freqClass[p];
    if (freq[p - 1] == f) {
        // An equal count nearer the root: p's content moves to the class
        // leader q, which is counted instead; class b goes on after q.
        int32_t q = inst->classLeader[b];
        int16_t toP = inst->child[q];
        int16_t toQ = inst->child[p];
        inst->child[p] = toP;
        inst->child[q] = toQ;
        link_to(p, toP, inst);
        link_to(q, toQ, inst);
        inst->classLeader[b] = static_cast<int16_t>(q + 1);
        freq[q] = static_cast<uint16_t>(f + 1);
        join_or_open_class(q, inst);
        if (toP > 0 || toQ > 0) {
            // An internal node moved: the strings through p and q lead
            // elsewhere now.  (Two leaves trading places change no entry.)
            const uint8_t* const nearRoot = near_root_marks(inst);
            int32_t root = p < kPosRoot ? kCharRoot : kPosRoot;
            if (nearRoot[p])
                refill_prefix_entries(p, root, inst);
            if (nearRoot[q])
                refill_prefix_entries(q, root, inst);
        }
        return node_numbers(inst->parent)[q];
    }
    freq[p] = static_cast<uint16_t>(f + 1);
    if (inst->freqClass[p + 1] == b) {
        // p leads class b, which goes on after it without p.
        inst->classLeader[b] = static_cast<int16_t>(p + 1);
        join_or_open_class(p, inst);
    } else if (freq[p - 1] == f + 1) {
        // p, alone in its class, joins the class of p - 1; b goes back.
        return_class(b, inst);
        inst->freqClass[p] = inst->freqClass[p - 1];
    }
    return node_numbers(inst->parent)[p];
}

void reconst(int32_t start, int32_t end, LzhInstance* inst)
{
    int32_t leafEnd = gather_leaves(start, end, inst);
    build_from_back(start, end, leafEnd, inst);
    link_and_classify(start, end, inst);
    fill_prefix_table(start, end, inst);
}

void make_new_node(uint32_t h, LzhInstance* inst)
{
    int32_t last = inst->posLastNode;
    int32_t moved = last + 1;
    int32_t added = last + 2;

    // The last leaf moves down one node, keeping its count and class.
    inst->child[moved] = inst->child[last];
    inst->leafNode[~inst->child[last]] = static_cast<int16_t>(moved);
    inst->freq[moved] = inst->freq[last];
    inst->freqClass[moved] = inst->freqClass[last];

    // The new leaf starts at count 0 on the 0 branch of the old place.
    inst->child[added] = static_cast<int16_t>(~(kPosLeafBase + h));
    inst->freq[added] = 0;
    inst->leafNode[kPosLeafBase + h] = static_cast<int16_t>(added);

    inst->child[last] = static_cast<int16_t>(added);
    inst->parent[moved] = static_cast<int16_t>(last);
    inst->parent[added] = static_cast<int16_t>(last);
    if (last == kPosRoot) {
        // The root stops counting; its class now begins at the moved leaf.
        inst->freq[kPosRoot] = 0xFFFF;
        inst->classLeader[inst->freqClass[kPosRoot]] = static_cast<int16_t>(moved);
    }

    int16_t id = take_class(inst);
    inst->freqClass[added] = id;
    inst->classLeader[id] = static_cast<int16_t>(added);
    inst->posLastNode = added;
    if (near_root_marks(inst)[last])
        refill_prefix_entries(last, kPosRoot, inst);

    update_p(static_cast<int32_t>(h), inst);
}

void add_pos_leaf(LzhInstance* inst)
{
    make_new_node(inst->nextPosCount / kPosLeafBytes, inst);
    inst->nextPosCount += kPosLeafBytes;
    if (inst->nextPosCount >= inst->posLimit)
        inst->nextPosCount = 0xFFFFFFFFu;
}

void decode_start_fix(LzhInstance* inst)
{
    inst->charCodeCount = kLh1CharCodes;
    inst->maxMatch = 60;
    init_getbits(inst);
    inst->posCodeCount = kLh1PosCodes;
    start_c_dyn(inst);
    ready_made(kFixedPositionsLh1, inst);
    record_table(make_table(kLh1PosCodes, inst->posLen, kPositionTableBits, inst->posTable, inst), kLh1PosCodes,
                 &inst->posTableCode);
}

void decode_start_dyn(LzhInstance* inst)
{
    inst->charCodeCount = kLh2CharCodes;
    inst->maxMatch = 256;
    init_getbits(inst);
    start_c_dyn(inst);
    start_p_dyn(inst);
}
