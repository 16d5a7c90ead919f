// -lh1- and -lh2-: the adaptive Huffman model and the codes read with it.
//
// Neither code is sent: both trees start from a fixed shape and every
// decoded code adds one to its leaf and to each node on the way to the
// root, exchanging a node with the leader of its frequency class first so
// that counts stay ordered.  -lh2- code 285 is an escape followed by 8
// plain bits (codes 285 ... 540); -lh1- has 314 codes and no escape.  An
// -lh2- position is a position code from the position tree followed by 6
// plain bits; an -lh1- position comes from the fixed code of
// lh1_lh3_positions.h.
//
// Two trees share the node arrays of the model (884 nodes):
// the character/length tree, root 0, over nodes 0 ... 2n - 2 for n codes,
// and the -lh2- position tree, root 628, which starts as one leaf and gains
// a leaf for every 64 bytes decoded, up to 128 leaves (nodes 628 ... 882).
//
// child[i] of an internal node is a pair value c: its children are c - 1
// (reached on a 1 bit) and c (on a 0 bit).  child[i] of a leaf is the one's
// complement of its code: ~s for character/length code s, ~(314 + h) for
// position code h.  Counts never grow with the node number; every run of
// equal counts is one frequency class whose leader is its lowest node, so
// the partner of an increment is two array reads away.  A tree whose total
// reaches 0x8000 is halved and rebuilt by the next update.
//
// Each tree also keeps a table of its first 7 bits, in the charTable and
// posTable buffers (which only the block decoders' members use otherwise):
// for each 7-bit string, the node those bits lead to from the root and the
// bits they take, fewer when a leaf comes first.  An entry names a node,
// not what it holds, so only an exchange that moves an internal node
// within 7 bits of the root, a rebuild and the growth of the position tree
// change entries, and those refill them.
//
// To find those exchanges without walking up from every moved node, each
// node slot carries a mark (a byte per node after the character tree's
// table in charTable): nonzero for every slot that may lie fewer than 7
// bits below its root.  A fill marks every slot it passes; a slot that a
// moved subtree takes deeper keeps its mark until a refill walks up from
// it and clears it.  An unmarked slot lies deeper, and its exchanges need
// no refill.
//
// The encoders of the same methods drive this model too, so the decoder
// and the encoders cannot disagree about a code.
#ifndef VU_DOV_DECODERS_ADAPTIVE_LH1_LH2_H
#define VU_DOV_DECODERS_ADAPTIVE_LH1_LH2_H

#include <stdint.h>

#include "bit_reader.h"
#include "code_readers.h"
#include "lh1_lh3_positions.h"

enum {
    kDynNodes = 884,          // entries of child, parent, freq, freqClass, classLeader, classStock
    kCharRoot = 0,
    kPosRoot = 628,
    kPosLeafBase = 314,       // position code h is leaf value ~(314 + h), leafNode[314 + h]
    kPosLeafBytes = 64,       // one position leaf per 64 decoded bytes
    kDynRebuildAt = 0x8000,   // a tree total that makes the next update rebuild
    kLh2CharCodes = 286,
    kLh1CharCodes = 314,
    kPrefixBits = 7,          // bits of the first-bits tables (the position tree's
                              // 128 codes are mostly 7 bits long)
    kPrefixNodeMask = 0x3FF,  // an entry: node | bits taken << 12
    kPrefixTakenShift = 12,
    kLh1PosCodes = 64,
};

// Start of an -lh1- member: 314 character/length codes (matches up to 60
// bytes) and the fixed position code of table 0.  (Named for that fixed
// code.)
void decode_start_fix(BitReaderState* reader, HostLink* link, CodeTables* tables, AdaptiveModel* model);
// Start of an -lh2- member: 286 character/length codes with the escape,
// and the one-leaf position tree.
void decode_start_dyn(BitReaderState* reader, HostLink* link, AdaptiveModel* model, uint16_t dictBits);

// Character tree of charCodeCount codes in heap order; resets the class-id
// stock and the class ids of all 884 nodes (so both trees start clean).
void start_c_dyn(AdaptiveModel* model);
// Position tree: the single leaf of position code 0, growing to the
// positions of a window of 2^dictBits bytes.
void start_p_dyn(AdaptiveModel* model, uint16_t dictBits);

// Adds the leaf of position code h (1 ... 127) and gives it its first count.
void make_new_node(uint32_t h, AdaptiveModel* model);
// Adds the leaf of the next position code, nextPosCount / 64, and moves
// nextPosCount on (to 0xFFFFFFFF after the last one).
void AddPosLeaf(AdaptiveModel* model);

// Adds 1 to node p, keeping order and classes; the node where the update
// continues (p's parent after a possible exchange).
int32_t swap_inc(int32_t p, AdaptiveModel* model);
// Halves the counts of the tree over nodes start ... end - 1 and rebuilds it.
void reconst(int32_t start, int32_t end, AdaptiveModel* model);

// The first-bits table of the tree at `root`.
static inline uint16_t* PrefixTable(int32_t root, AdaptiveModel* model)
{
    return root == kCharRoot ? model->charPrefix : model->posPrefix;
}

// The near-root marks of the node slots, kDynNodes bytes after the
// character tree's table.
static inline uint8_t* NearRootMarks(AdaptiveModel* model)
{
    return reinterpret_cast<uint8_t*>(model->charPrefix + (1u << kPrefixBits));
}

// Node numbers held in the arrays are never negative, so the walks below
// read them as unsigned 16-bit values.
static inline const uint16_t* NodeNumbers(const int16_t* array)
{
    return reinterpret_cast<const uint16_t*>(array);
}

// Adds 1 to node p and to every node above it, up to the root kRoot (not
// counted).  Counts form exact classes, so a node whose count is more than
// one below its predecessor's and differs from its successor's leads a
// class of its own and keeps it: it only counts, and the update goes on at
// its parent.  Every other node goes through swap_inc.  (The slot after a
// tree's last node holds 0xFFFF, see start_c_dyn.)  The count goes in
// 16 bits, so that the tests compare it with the neighbours' as they lie
// in memory and the loop needs fewer registers (i386 has few).
//
// When the walk gave p's depth (`levels`, the bits of its code), the first
// loop counts that many nodes while none is exchanged: its end is known
// from a counter ahead of the chain of parent links, not found at the end
// of it.  After an exchange the path is no longer the walk's, and the
// second loop goes up to the root.
template <int32_t kRoot>
static inline __attribute__((always_inline)) void CountUp(int32_t p, uint32_t levels, AdaptiveModel* model)
{
    uint16_t* const freq = model->freq;
    const uint16_t* const parent = NodeNumbers(model->parent);
    for (; levels != 0; --levels) {
        const uint16_t f = freq[p];
        const uint16_t counted = static_cast<uint16_t>(f + 1);
        if (__builtin_expect(freq[p - 1] <= counted || freq[p + 1] == f, 0)) {
            p = swap_inc(p, model);
            break;
        }
        freq[p] = counted;
        p = parent[p];
    }
    while (p != kRoot) {
        const uint16_t f = freq[p];
        const uint16_t counted = static_cast<uint16_t>(f + 1);
        if (__builtin_expect(freq[p - 1] > counted && freq[p + 1] != f, 1)) {
            freq[p] = counted;
            p = parent[p];
        } else {
            p = swap_inc(p, model);
        }
    }
}

// Counts one more use of a character/length code (0 ... n - 1), whose
// code took codeBits bits (0 when not known).
static inline __attribute__((always_inline)) void update_c(int32_t code, AdaptiveModel* model,
                                                           uint32_t codeBits = 0)
{
    if (model->freq[kCharRoot] == kDynRebuildAt) {
        reconst(kCharRoot, 2 * model->charCodeCount - 1, model);
        codeBits = 0;   // the leaf's depth in the new shape is not known
    }
    ++model->freq[kCharRoot];
    CountUp<kCharRoot>(NodeNumbers(model->leafNode)[code], codeBits, model);
}

// Counts one more use of a position code (0 ... 127), whose code took
// codeBits bits (0 when not known).  While the tree is its single leaf
// nothing is counted but the total.
static inline __attribute__((always_inline)) void update_p(int32_t h, AdaptiveModel* model, uint32_t codeBits = 0)
{
    if (model->posTotal == kDynRebuildAt) {
        reconst(kPosRoot, model->posLastNode + 1, model);
        model->posTotal = model->freq[kPosRoot];
        model->freq[kPosRoot] = 0xFFFF;
        codeBits = 0;   // the leaf's depth in the new shape is not known
    }
    CountUp<kPosRoot>(NodeNumbers(model->leafNode)[kPosLeafBase + h], codeBits, model);
    ++model->posTotal;
}

// Adds the position leaves that decodedCount bytes have passed since the
// last position: one for each multiple of 64 below it, up to posLimit.
static inline __attribute__((always_inline)) void GrowPosTree(uint32_t decodedCount, AdaptiveModel* model)
{
    while (decodedCount > model->nextPosCount)
        AddPosLeaf(model);
}

// Walks from the root to a leaf, one bit per node (1 takes c - 1, 0 takes
// c): the first-bits table takes the first 7 bits, or the whole code when
// it is shorter; the walk goes on from the node found, testing a copy of
// bitBuf and dropping the bits once per 16.  The copy holds the bits still
// to test above a marker bit, so that the marker's place tells how many
// have been tested.  A pair value is below 0x8000 read unsigned, a leaf
// value (negative) is not.  The code of the leaf; its last `pending` bits
// (0-15) are left in the buffer for the caller to drop, together with any
// plain bits after them; all its bits, the leaf's depth, in `codeBits`.
static inline __attribute__((always_inline)) int32_t WalkAdaptiveTree(BitReader& bits, const int16_t* child,
                                                                        const uint16_t* prefixTable,
                                                                        uint32_t& pending, uint32_t& codeBits)
{
    const uint16_t* const side[2] = {NodeNumbers(child), NodeNumbers(child) - 1};
    uint32_t entry = prefixTable[bits.Peek16() >> (16 - kPrefixBits)];
    uint32_t v = side[0][entry & kPrefixNodeMask];
    if (v >= 0x8000u) {
        pending = entry >> kPrefixTakenShift;
        codeBits = pending;
        return static_cast<int32_t>(~v & 0xFFFFu);
    }
    uint32_t w = (bits.Peek16() << 16 | 0x8000u) << kPrefixBits;
    uint32_t dropped = 0;
    while (v < 0x8000u) {
        v = side[w >> 31][v];
        w <<= 1;
        if (w == 0x80000000u) {
            bits.Drop(16);
            dropped += 16;
            w = bits.Peek16() << 16 | 0x8000u;
        }
    }
    pending = static_cast<uint32_t>(__builtin_ctz(w)) - 15;
    codeBits = dropped + pending;
    return static_cast<int32_t>(~v & 0xFFFFu);
}

// A character/length code: the walk of the character tree, its update,
// then the 8 plain bits after the escape (the escape's leaf is counted
// first).
static inline __attribute__((always_inline)) uint32_t ReadDynCode(BitReader& bits, AdaptiveModel* model)
{
    uint32_t pending;
    uint32_t codeBits;
    int32_t code = WalkAdaptiveTree(bits, model->child, PrefixTable(kCharRoot, model), pending, codeBits);
    bits.Drop(pending);
    update_c(code, model, codeBits);
    if (static_cast<uint32_t>(code) == model->escapeCode)
        code += bits.Get(8);
    return static_cast<uint16_t>(code);
}

// A position code of the position tree, its update, and the 6 plain bits
// after it: h * 64 + bits.  The plain bits nearly always lie within the 16
// bits ahead with the code's last ones, and go in the same drop.
static inline __attribute__((always_inline)) uint32_t ReadDynPosition(BitReader& bits, AdaptiveModel* model)
{
    uint32_t pending;
    uint32_t codeBits;
    int32_t h = WalkAdaptiveTree(bits, model->child, PrefixTable(kPosRoot, model), pending, codeBits) - kPosLeafBase;
    uint32_t low;
    if (__builtin_expect(pending <= 16 - kPositionLowBits, 1)) {
        low = (bits.Peek16() << pending & 0xFFFFu) >> (16 - kPositionLowBits);
        bits.Drop(pending + kPositionLowBits);
    } else {
        bits.Drop(pending);
        low = bits.Get(kPositionLowBits);
    }
    update_p(h, model, codeBits);
    return static_cast<uint16_t>(static_cast<uint32_t>(h) * 64 + low);
}

// The -lh2- codes as the decoding loop reads them, the bit reader in
// locals: character/length codes from the character tree, positions from
// the position tree (grown to the bytes decoded so far) and 6 plain bits,
// h * 64 + bits.
class Lh2Codes {
public:
    explicit Lh2Codes(const DecoderParts& parts) : model_(parts.model), bits_(parts.bits, parts.link) {}

    LOOP_INLINE uint32_t Code(uint32_t = 0, uint32_t = 0) { return ReadDynCode(bits_, model_); }

    LOOP_INLINE uint32_t Position(uint32_t, uint32_t decodedCount)
    {
        GrowPosTree(decodedCount, model_);
        return ReadDynPosition(bits_, model_);
    }

    LOOP_INLINE bool PastEnd() const { return bits_.PastEnd(); }

    void Store() const { bits_.Store(); }

private:
    AdaptiveModel* const model_;
    BitReader bits_;
};

// The -lh1- codes as the decoding loop reads them: character/length codes
// from the adaptive tree, positions from the fixed code in posTable.
class Lh1Codes {
public:
    explicit Lh1Codes(const DecoderParts& parts)
        : tables_(parts.tables), model_(parts.model), bits_(parts.bits, parts.link), positions_(tables_)
    {
    }

    LOOP_INLINE uint32_t Code(uint32_t = 0, uint32_t = 0) { return ReadDynCode(bits_, model_); }
    LOOP_INLINE uint32_t Position(uint32_t = 0, uint32_t = 0) { return positions_.Read(bits_, tables_); }
    LOOP_INLINE bool PastEnd() const { return bits_.PastEnd(); }

    void Store() const { bits_.Store(); }

private:
    const CodeTables* const tables_;
    AdaptiveModel* const model_;
    BitReader bits_;
    Lh1Lh3Positions positions_;
};

#endif
