// The adaptive Huffman model of -lh1- and -lh2-: building the trees at a
// member's start, the class-keeping increment, the rebuild and the growth
// of the position tree (the format is described in adaptive_lh1_lh2.h).
#include "adaptive_lh1_lh2.h"

namespace {

inline int16_t take_class(LzhInstance* inst)
{
    return inst->model.classStock[inst->model.classAvail++];
}

inline void return_class(int16_t id, LzhInstance* inst)
{
    inst->model.classStock[--inst->model.classAvail] = id;
}

// Node `node` has just received child value v: point the children's
// parent links, or the leaf's leafNode entry, at it.
inline __attribute__((always_inline)) void link_to(int32_t node, int16_t v, LzhInstance* inst)
{
    if (v > 0) {
        inst->model.parent[v - 1] = static_cast<int16_t>(node);
        inst->model.parent[v] = static_cast<int16_t>(node);
    } else {
        inst->model.leafNode[~v] = static_cast<int16_t>(node);
    }
}

inline void link_node(int32_t node, LzhInstance* inst)
{
    link_to(node, inst->model.child[node], inst);
}

// Node p keeps its place and joins the class of p - 1 when their counts
// are now equal; otherwise it opens a class of its own.
inline __attribute__((always_inline)) void join_or_open_class(int32_t p, LzhInstance* inst)
{
    if (inst->model.freq[p] == inst->model.freq[p - 1]) {
        inst->model.freqClass[p] = inst->model.freqClass[p - 1];
    } else {
        int16_t id = take_class(inst);
        inst->model.freqClass[p] = id;
        inst->model.classLeader[id] = static_cast<int16_t>(p);
    }
}

// Fills the first-bits entries of the strings that begin with the `depth`
// bits `prefix` (fewer than 6), the way from the root to node s, and marks
// every slot passed above the sixth bit as near the root.
void fill_prefix_entries(int32_t s, uint32_t prefix, uint32_t depth, int32_t root, LzhInstance* inst)
{
    uint16_t* const table = prefix_table(root, inst);
    uint8_t* const nearRoot = near_root_marks(inst);
    const int16_t* const child = inst->model.child;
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
        int32_t up = inst->model.parent[at];
        prefix |= static_cast<uint32_t>(at == inst->model.child[up] - 1) << depth;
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
        if (inst->model.child[i] < 0) {
            inst->model.freq[j] = static_cast<uint16_t>((inst->model.freq[i] + 1u) / 2);
            inst->model.child[j] = inst->model.child[i];
            ++j;
        }
        int16_t id = inst->model.freqClass[i];
        if (inst->model.classLeader[id] == i)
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
            inst->model.freq[i] = inst->model.freq[j];
            inst->model.child[i] = inst->model.child[j];
        }
        uint16_t f = static_cast<uint16_t>(inst->model.freq[k] + inst->model.freq[k + 1]);
        int32_t l = start;
        while (f < inst->model.freq[l])
            ++l;
        for (; j >= l; --i, --j) {
            inst->model.freq[i] = inst->model.freq[j];
            inst->model.child[i] = inst->model.child[j];
        }
        inst->model.freq[i] = f;
        inst->model.child[i] = static_cast<int16_t>(k + 1);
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
        if (inst->model.freq[a] == prev) {
            inst->model.freqClass[a] = inst->model.freqClass[a - 1];
        } else {
            int16_t id = take_class(inst);
            inst->model.freqClass[a] = id;
            inst->model.classLeader[id] = static_cast<int16_t>(a);
            prev = inst->model.freq[a];
        }
    }
}

}  // namespace

void start_c_dyn(LzhInstance* inst)
{
    int32_t n = inst->model.charCodeCount;
    inst->model.escapeCode = n < inst->model.maxMatch + 254 ? static_cast<uint32_t>(n - 1) : 512u;

    // Every id in the stock, no node in a class and every count 0xFFFF,
    // which no counted node reaches: the slot after the last node of either
    // tree then never holds a class in use nor the count of the node before
    // it, and nothing an earlier member left behind is seen.
    for (int32_t i = 0; i < kDynNodes; ++i) {
        inst->model.classStock[i] = static_cast<int16_t>(i);
        inst->model.freqClass[i] = 0;
        inst->model.freq[i] = 0xFFFF;
    }
    for (int32_t s = 0; s < n; ++s) {
        int32_t x = 2 * n - 2 - s;
        inst->model.freq[x] = 1;
        inst->model.child[x] = static_cast<int16_t>(~s);
        inst->model.leafNode[s] = static_cast<int16_t>(x);
        inst->model.freqClass[x] = 1;
    }
    inst->model.classAvail = 2;
    inst->model.classLeader[1] = static_cast<int16_t>(n - 1);

    for (int32_t i = n - 2; i >= 0; --i) {
        int32_t j = 2 * i + 2;
        inst->model.freq[i] = static_cast<uint16_t>(inst->model.freq[j - 1] + inst->model.freq[j]);
        inst->model.child[i] = static_cast<int16_t>(j);
        inst->model.parent[j - 1] = static_cast<int16_t>(i);
        inst->model.parent[j] = static_cast<int16_t>(i);
        if (inst->model.freq[i] == inst->model.freq[i + 1]) {
            inst->model.freqClass[i] = inst->model.freqClass[i + 1];
            inst->model.classLeader[inst->model.freqClass[i]] = static_cast<int16_t>(i);
        } else {
            int16_t id = take_class(inst);
            inst->model.freqClass[i] = id;
            inst->model.classLeader[id] = static_cast<int16_t>(i);
        }
    }
    fill_prefix_table(kCharRoot, kDynNodes, inst);
}

void start_p_dyn(LzhInstance* inst)
{
    inst->model.freq[kPosRoot] = 1;
    inst->model.child[kPosRoot] = static_cast<int16_t>(~kPosLeafBase);
    inst->model.leafNode[kPosLeafBase] = kPosRoot;
    int16_t id = take_class(inst);
    inst->model.freqClass[kPosRoot] = id;
    inst->model.classLeader[id] = kPosRoot;

    inst->model.posLastNode = kPosRoot;
    inst->model.posTotal = 0;
    inst->model.posLimit = 1u << inst->member.dictBits;
    inst->model.nextPosCount = kPosLeafBytes;
    fill_prefix_entries(kPosRoot, 0, 0, kPosRoot, inst);
}

// Counts are exact classes: within a tree, p - 1 shares p's class exactly
// when it has p's count.
int32_t swap_inc(int32_t p, LzhInstance* inst)
{
    uint16_t* const freq = inst->model.freq;
    const uint32_t f = freq[p];
    const int16_t b = inst->model.freqClass[p];
    if (freq[p - 1] == f) {
        // An equal count nearer the root: p's content moves to the class
        // leader q, which is counted instead; class b goes on after q.
        int32_t q = inst->model.classLeader[b];
        int16_t toP = inst->model.child[q];
        int16_t toQ = inst->model.child[p];
        inst->model.child[p] = toP;
        inst->model.child[q] = toQ;
        link_to(p, toP, inst);
        link_to(q, toQ, inst);
        inst->model.classLeader[b] = static_cast<int16_t>(q + 1);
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
        return node_numbers(inst->model.parent)[q];
    }
    freq[p] = static_cast<uint16_t>(f + 1);
    if (inst->model.freqClass[p + 1] == b) {
        // p leads class b, which goes on after it without p.
        inst->model.classLeader[b] = static_cast<int16_t>(p + 1);
        join_or_open_class(p, inst);
    } else if (freq[p - 1] == f + 1) {
        // p, alone in its class, joins the class of p - 1; b goes back.
        return_class(b, inst);
        inst->model.freqClass[p] = inst->model.freqClass[p - 1];
    }
    return node_numbers(inst->model.parent)[p];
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
    int32_t last = inst->model.posLastNode;
    int32_t moved = last + 1;
    int32_t added = last + 2;

    // The last leaf moves down one node, keeping its count and class.
    inst->model.child[moved] = inst->model.child[last];
    inst->model.leafNode[~inst->model.child[last]] = static_cast<int16_t>(moved);
    inst->model.freq[moved] = inst->model.freq[last];
    inst->model.freqClass[moved] = inst->model.freqClass[last];

    // The new leaf starts at count 0 on the 0 branch of the old place.
    inst->model.child[added] = static_cast<int16_t>(~(kPosLeafBase + h));
    inst->model.freq[added] = 0;
    inst->model.leafNode[kPosLeafBase + h] = static_cast<int16_t>(added);

    inst->model.child[last] = static_cast<int16_t>(added);
    inst->model.parent[moved] = static_cast<int16_t>(last);
    inst->model.parent[added] = static_cast<int16_t>(last);
    if (last == kPosRoot) {
        // The root stops counting; its class now begins at the moved leaf.
        inst->model.freq[kPosRoot] = 0xFFFF;
        inst->model.classLeader[inst->model.freqClass[kPosRoot]] = static_cast<int16_t>(moved);
    }

    int16_t id = take_class(inst);
    inst->model.freqClass[added] = id;
    inst->model.classLeader[id] = static_cast<int16_t>(added);
    inst->model.posLastNode = added;
    if (near_root_marks(inst)[last])
        refill_prefix_entries(last, kPosRoot, inst);

    update_p(static_cast<int32_t>(h), inst);
}

void add_pos_leaf(LzhInstance* inst)
{
    make_new_node(inst->model.nextPosCount / kPosLeafBytes, inst);
    inst->model.nextPosCount += kPosLeafBytes;
    if (inst->model.nextPosCount >= inst->model.posLimit)
        inst->model.nextPosCount = 0xFFFFFFFFu;
}

void decode_start_fix(LzhInstance* inst)
{
    inst->model.charCodeCount = kLh1CharCodes;
    inst->model.maxMatch = 60;
    init_getbits(inst);
    inst->tables.posCodeCount = kLh1PosCodes;
    start_c_dyn(inst);
    ready_made(kFixedPositionsLh1, inst);
    record_table(make_table(kLh1PosCodes, inst->tables.posLen, kPositionTableBits, inst->tables.posTable, inst), kLh1PosCodes,
                 &inst->tables.posTableCode);
}

void decode_start_dyn(LzhInstance* inst)
{
    inst->model.charCodeCount = kLh2CharCodes;
    inst->model.maxMatch = 256;
    init_getbits(inst);
    start_c_dyn(inst);
    start_p_dyn(inst);
}
