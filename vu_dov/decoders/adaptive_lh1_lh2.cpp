// The adaptive Huffman model of -lh1- and -lh2-: building the trees at a
// member's start, the class-keeping increment, the rebuild and the growth
// of the position tree (the format is described in adaptive_lh1_lh2.h).
#include "adaptive_lh1_lh2.h"

static_assert((1 << kPrefixBits) * 2 + kDynNodes <= kCharTableEntries * 2,
              "the adaptive trees' first-bits table and node marks fit in charTable");
static_assert(static_cast<int>(kDynNodes) == static_cast<int>(kTreeNodes), "the adaptive trees fill the node buffers");
static_assert(kPosLeafBase + 2 * kLh1PosCodes == static_cast<int>(kLeafSlots),
              "leafNode holds a slot per character code and per -lh2- position code");
static_assert(1 << kPrefixBits <= static_cast<int>(kPosTableEntries),
              "the position tree's first-bits table fits in posTable");

namespace {

inline int16_t TakeClass(AdaptiveModel* model)
{
    return model->classStock[model->classAvail++];
}

inline void ReturnClass(int16_t id, AdaptiveModel* model)
{
    model->classStock[--model->classAvail] = id;
}

// Node `node` has just received child value v: point the children's
// parent links, or the leaf's leafNode entry, at it.
inline __attribute__((always_inline)) void LinkTo(int32_t node, int16_t v, AdaptiveModel* model)
{
    if (v > 0) {
        model->parent[v - 1] = static_cast<int16_t>(node);
        model->parent[v] = static_cast<int16_t>(node);
    } else {
        model->leafNode[~v] = static_cast<int16_t>(node);
    }
}

inline void LinkNode(int32_t node, AdaptiveModel* model)
{
    LinkTo(node, model->child[node], model);
}

// Node p keeps its place and joins the class of p - 1 when their counts
// are now equal; otherwise it opens a class of its own.
inline __attribute__((always_inline)) void JoinOrOpenClass(int32_t p, AdaptiveModel* model)
{
    if (model->freq[p] == model->freq[p - 1]) {
        model->freqClass[p] = model->freqClass[p - 1];
    } else {
        int16_t id = TakeClass(model);
        model->freqClass[p] = id;
        model->classLeader[id] = static_cast<int16_t>(p);
    }
}

// Fills the first-bits entries of the strings that begin with the `depth`
// bits `prefix` (fewer than 7), the way from the root to node s, and marks
// every slot passed above the seventh bit as near the root.
void FillPrefixEntries(int32_t s, uint32_t prefix, uint32_t depth, int32_t root, AdaptiveModel* model)
{
    uint16_t* const table = PrefixTable(root, model);
    uint8_t* const nearRoot = NearRootMarks(model);
    const int16_t* const child = model->child;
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
void FillPrefixTable(int32_t start, int32_t end, AdaptiveModel* model)
{
    uint8_t* const nearRoot = NearRootMarks(model);
    for (int32_t i = start; i < end; ++i)
        nearRoot[i] = 0;
    FillPrefixEntries(start, 0, 0, start, model);
}

// Node s of the tree at `root` holds new content: when it lies fewer than
// 7 bits below the root, the entries of the strings through it are filled
// again (an entry of a node further down names that node or one above it,
// whatever it holds).  The way up gives its bits (1 for the first node of
// a pair); a marked slot found deeper loses its mark.
void RefillPrefixEntries(int32_t s, int32_t root, AdaptiveModel* model)
{
    uint32_t prefix = 0;
    uint32_t depth = 0;
    for (int32_t at = s; at != root; ++depth) {
        if (depth + 1 == kPrefixBits) {
            NearRootMarks(model)[s] = 0;
            return;
        }
        int32_t up = model->parent[at];
        prefix |= static_cast<uint32_t>(at == model->child[up] - 1) << depth;
        at = up;
    }
    FillPrefixEntries(s, prefix, depth, root, model);
}

// Pass 1 of a rebuild: the leaves of start ... end - 1, in their order,
// move to the front with their counts halved (rounded up); every class of
// the tree goes back to the stock.  One past the last leaf.
int32_t GatherLeaves(int32_t start, int32_t end, AdaptiveModel* model)
{
    int32_t j = start;
    for (int32_t i = start; i < end; ++i) {
        if (model->child[i] < 0) {
            model->freq[j] = static_cast<uint16_t>((model->freq[i] + 1u) / 2);
            model->child[j] = model->child[i];
            ++j;
        }
        int16_t id = model->freqClass[i];
        if (model->classLeader[id] == i)
            ReturnClass(id, model);
    }
    return j;
}

// Pass 2: fills the nodes from the back.  Each pair (k, k + 1) gets its
// internal node ahead of every unplaced leaf whose count is not above the
// pair's sum, so of equal counts the internal node comes first.
void BuildFromBack(int32_t start, int32_t end, int32_t leafEnd, AdaptiveModel* model)
{
    int32_t i = end - 1;
    int32_t j = leafEnd - 1;
    int32_t k = end - 2;
    while (i >= start) {
        for (; i >= k; --i, --j) {
            model->freq[i] = model->freq[j];
            model->child[i] = model->child[j];
        }
        uint16_t f = static_cast<uint16_t>(model->freq[k] + model->freq[k + 1]);
        int32_t l = start;
        while (f < model->freq[l])
            ++l;
        for (; j >= l; --i, --j) {
            model->freq[i] = model->freq[j];
            model->child[i] = model->child[j];
        }
        model->freq[i] = f;
        model->child[i] = static_cast<int16_t>(k + 1);
        --i;
        k -= 2;
    }
}

// Pass 3: parent links, leaf slots and one class per run of equal counts.
void LinkAndClassify(int32_t start, int32_t end, AdaptiveModel* model)
{
    uint16_t prev = 0;
    for (int32_t a = start; a < end; ++a) {
        LinkNode(a, model);
        if (model->freq[a] == prev) {
            model->freqClass[a] = model->freqClass[a - 1];
        } else {
            int16_t id = TakeClass(model);
            model->freqClass[a] = id;
            model->classLeader[id] = static_cast<int16_t>(a);
            prev = model->freq[a];
        }
    }
}

}  // namespace

void start_c_dyn(AdaptiveModel* model)
{
    int32_t n = model->charCodeCount;
    model->escapeCode = n < model->maxMatch + 254 ? static_cast<uint32_t>(n - 1) : 512u;

    // Every id in the stock, no node in a class and every count 0xFFFF,
    // which no counted node reaches: the slot after the last node of either
    // tree then never holds a class in use nor the count of the node before
    // it, and nothing an earlier member left behind is seen.
    for (int32_t i = 0; i < kDynNodes; ++i) {
        model->classStock[i] = static_cast<int16_t>(i);
        model->freqClass[i] = 0;
        model->freq[i] = 0xFFFF;
    }
    for (int32_t s = 0; s < n; ++s) {
        int32_t x = 2 * n - 2 - s;
        model->freq[x] = 1;
        model->child[x] = static_cast<int16_t>(~s);
        model->leafNode[s] = static_cast<int16_t>(x);
        model->freqClass[x] = 1;
    }
    model->classAvail = 2;
    model->classLeader[1] = static_cast<int16_t>(n - 1);

    for (int32_t i = n - 2; i >= 0; --i) {
        int32_t j = 2 * i + 2;
        model->freq[i] = static_cast<uint16_t>(model->freq[j - 1] + model->freq[j]);
        model->child[i] = static_cast<int16_t>(j);
        model->parent[j - 1] = static_cast<int16_t>(i);
        model->parent[j] = static_cast<int16_t>(i);
        if (model->freq[i] == model->freq[i + 1]) {
            model->freqClass[i] = model->freqClass[i + 1];
            model->classLeader[model->freqClass[i]] = static_cast<int16_t>(i);
        } else {
            int16_t id = TakeClass(model);
            model->freqClass[i] = id;
            model->classLeader[id] = static_cast<int16_t>(i);
        }
    }
    FillPrefixTable(kCharRoot, kDynNodes, model);
}

void start_p_dyn(AdaptiveModel* model, uint16_t dictBits)
{
    model->freq[kPosRoot] = 1;
    model->child[kPosRoot] = static_cast<int16_t>(~kPosLeafBase);
    model->leafNode[kPosLeafBase] = kPosRoot;
    int16_t id = TakeClass(model);
    model->freqClass[kPosRoot] = id;
    model->classLeader[id] = kPosRoot;

    model->posLastNode = kPosRoot;
    model->posTotal = 0;
    model->posLimit = 1u << dictBits;
    model->nextPosCount = kPosLeafBytes;
    FillPrefixEntries(kPosRoot, 0, 0, kPosRoot, model);
}

// Counts are exact classes: within a tree, p - 1 shares p's class exactly
// when it has p's count.
int32_t swap_inc(int32_t p, AdaptiveModel* model)
{
    uint16_t* const freq = model->freq;
    const uint32_t f = freq[p];
    const int16_t b = model->freqClass[p];
    if (freq[p - 1] == f) {
        // An equal count nearer the root: p's content moves to the class
        // leader q, which is counted instead; class b goes on after q.
        int32_t q = model->classLeader[b];
        int16_t toP = model->child[q];
        int16_t toQ = model->child[p];
        model->child[p] = toP;
        model->child[q] = toQ;
        LinkTo(p, toP, model);
        LinkTo(q, toQ, model);
        model->classLeader[b] = static_cast<int16_t>(q + 1);
        freq[q] = static_cast<uint16_t>(f + 1);
        JoinOrOpenClass(q, model);
        if (toP > 0 || toQ > 0) {
            // An internal node moved: the strings through p and q lead
            // elsewhere now.  (Two leaves trading places change no entry.)
            const uint8_t* const nearRoot = NearRootMarks(model);
            int32_t root = p < kPosRoot ? kCharRoot : kPosRoot;
            if (nearRoot[p])
                RefillPrefixEntries(p, root, model);
            if (nearRoot[q])
                RefillPrefixEntries(q, root, model);
        }
        return NodeNumbers(model->parent)[q];
    }
    freq[p] = static_cast<uint16_t>(f + 1);
    if (model->freqClass[p + 1] == b) {
        // p leads class b, which goes on after it without p.
        model->classLeader[b] = static_cast<int16_t>(p + 1);
        JoinOrOpenClass(p, model);
    } else if (freq[p - 1] == f + 1) {
        // p, alone in its class, joins the class of p - 1; b goes back.
        ReturnClass(b, model);
        model->freqClass[p] = model->freqClass[p - 1];
    }
    return NodeNumbers(model->parent)[p];
}

void reconst(int32_t start, int32_t end, AdaptiveModel* model)
{
    int32_t leafEnd = GatherLeaves(start, end, model);
    BuildFromBack(start, end, leafEnd, model);
    LinkAndClassify(start, end, model);
    FillPrefixTable(start, end, model);
}

void make_new_node(uint32_t h, AdaptiveModel* model)
{
    int32_t last = model->posLastNode;
    int32_t moved = last + 1;
    int32_t added = last + 2;

    // The last leaf moves down one node, keeping its count and class.
    model->child[moved] = model->child[last];
    model->leafNode[~model->child[last]] = static_cast<int16_t>(moved);
    model->freq[moved] = model->freq[last];
    model->freqClass[moved] = model->freqClass[last];

    // The new leaf starts at count 0 on the 0 branch of the old place.
    model->child[added] = static_cast<int16_t>(~(kPosLeafBase + h));
    model->freq[added] = 0;
    model->leafNode[kPosLeafBase + h] = static_cast<int16_t>(added);

    model->child[last] = static_cast<int16_t>(added);
    model->parent[moved] = static_cast<int16_t>(last);
    model->parent[added] = static_cast<int16_t>(last);
    if (last == kPosRoot) {
        // The root stops counting; its class now begins at the moved leaf.
        model->freq[kPosRoot] = 0xFFFF;
        model->classLeader[model->freqClass[kPosRoot]] = static_cast<int16_t>(moved);
    }

    int16_t id = TakeClass(model);
    model->freqClass[added] = id;
    model->classLeader[id] = static_cast<int16_t>(added);
    model->posLastNode = added;
    if (NearRootMarks(model)[last])
        RefillPrefixEntries(last, kPosRoot, model);

    update_p(static_cast<int32_t>(h), model);
}

void AddPosLeaf(AdaptiveModel* model)
{
    make_new_node(model->nextPosCount / kPosLeafBytes, model);
    model->nextPosCount += kPosLeafBytes;
    if (model->nextPosCount >= model->posLimit)
        model->nextPosCount = 0xFFFFFFFFu;
}

void decode_start_fix(BitReaderState* reader, HostLink* link, CodeTables* tables, AdaptiveModel* model)
{
    model->charCodeCount = kLh1CharCodes;
    model->maxMatch = 60;
    init_getbits(reader, link);
    tables->posCodeCount = kLh1PosCodes;
    start_c_dyn(model);
    ready_made(kFixedPositionsLh1, tables);
    RecordTable(make_table(kLh1PosCodes, tables->posLen, kPositionTableBits, tables->posTable, tables), kLh1PosCodes,
                 &tables->posTableCode);
}

void decode_start_dyn(BitReaderState* reader, HostLink* link, AdaptiveModel* model, uint16_t dictBits)
{
    model->charCodeCount = kLh2CharCodes;
    model->maxMatch = 256;
    init_getbits(reader, link);
    start_c_dyn(model);
    start_p_dyn(model, dictBits);
}
