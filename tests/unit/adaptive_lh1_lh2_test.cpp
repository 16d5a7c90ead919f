// The adaptive Huffman codes of -lh1- and -lh2- at the bit level: the
// start shapes, the exchange after an update, the escape, both rebuild
// triggers and their halving, the growth of the position tree, and the
// updates held to the model's stepwise rules.
#include <string.h>

#include <algorithm>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "bit_strings.h"
#include "decoder_fixture.h"
#include "vu_dov/decoders/adaptive_lh1_lh2.h"
#include "vu_dov/decoders/bit_reader.h"

namespace {

using bitstrings::Bits;
using testing_decoder::ReadCode;
using testing_decoder::ReadPosition;

const char kTrailer[] = "1010 1100 1111 0001";
constexpr uint16_t kTrailerValue = 0xACF1;

// The bits that lead from `root` to `node`, read off the parent links.
std::string PathOf(const AdaptiveModel* model, int root, int node)
{
    std::string path;
    while (node != root) {
        int up = model->parent[node];
        path.insert(path.begin(), node == model->child[up] - 1 ? '1' : '0');
        node = up;
    }
    return path;
}

std::string CharPath(const AdaptiveModel* model, int code)
{
    return PathOf(model, kCharRoot, model->leafNode[code]);
}

std::string PosPath(const AdaptiveModel* model, int h)
{
    return PathOf(model, kPosRoot, model->leafNode[kPosLeafBase + h]);
}

// Every entry of a first-bits table names the node that its 7 bits lead to
// from the root, or the leaf that fewer of them reach, and the bits taken.
void ExpectPrefixTable(const AdaptiveModel* model, int root)
{
    const uint16_t* table = root == kCharRoot ? model->charPrefix : model->posPrefix;
    for (uint32_t bits = 0; bits < (1u << kPrefixBits); ++bits) {
        int node = root;
        uint32_t taken = 0;
        while (taken < kPrefixBits && model->child[node] > 0)
            node = model->child[node] - static_cast<int>((bits >> (kPrefixBits - 1 - taken++)) & 1);
        ASSERT_EQ(table[bits], node | taken << kPrefixTakenShift)
            << "root " << root << ", bits " << bits;
    }
}

// Both instances' node arrays, every entry, and the model's scalars.
void ExpectSameModel(const VwInstance& a, const VwInstance& b, int step)
{
    for (int buf : {kBufChild, kBufParent, kBufFreqClass, kBufClassLeader, kBufClassStock, kBufFreq})
        ASSERT_EQ(memcmp(a.storage.decoderHandle[buf], b.storage.decoderHandle[buf], kDynNodes * 2), 0)
            << "buffer " << buf << " after step " << step;
    ASSERT_EQ(memcmp(a.model.leafNode, b.model.leafNode, 442 * 2), 0) << "leafNode after step " << step;
    ASSERT_EQ(a.model.classAvail, b.model.classAvail) << "after step " << step;
    ASSERT_EQ(a.model.posTotal, b.model.posTotal) << "after step " << step;
    ASSERT_EQ(a.model.posLastNode, b.model.posLastNode) << "after step " << step;
}

// Every invariant of one tree over nodes root ... last: pair links, leaf
// slots, counts ordered and summed, exact frequency classes, ids in use
// kept out of the free stock, no class and count 0xFFFF in the slot after
// the tree, and its first-bits table.
void ExpectSound(const AdaptiveModel* model, int root, int last)
{
    for (int i = root; i <= last; ++i) {
        int v = model->child[i];
        if (v > 0) {
            ASSERT_GT(v - 1, i);
            ASSERT_LE(v, last);
            ASSERT_EQ(model->parent[v - 1], i);
            ASSERT_EQ(model->parent[v], i);
            if (i != kPosRoot)
                ASSERT_EQ(model->freq[i], model->freq[v - 1] + model->freq[v]) << "node " << i;
        } else {
            ASSERT_EQ(model->leafNode[~v], i);
        }
    }
    int first = root == kPosRoot && last > root ? root + 1 : root;
    std::map<int, int> leaderOf;
    for (int i = first; i <= last; ++i) {
        if (i < last)
            ASSERT_GE(model->freq[i], model->freq[i + 1]) << "node " << i;
        int id = model->freqClass[i];
        ASSERT_NE(id, 0) << "node " << i;
        bool opens = i == first || model->freq[i] != model->freq[i - 1];
        if (opens) {
            ASSERT_EQ(model->classLeader[id], i);
            ASSERT_EQ(leaderOf.count(id), 0u) << "class " << id << " used twice";
            leaderOf[id] = i;
        } else {
            ASSERT_EQ(id, model->freqClass[i - 1]) << "node " << i;
        }
    }
    ASSERT_GE(model->classAvail, 2);
    ASSERT_LE(model->classAvail, kDynNodes);
    for (int s = model->classAvail; s < kDynNodes; ++s)
        ASSERT_EQ(leaderOf.count(model->classStock[s]), 0u) << "class " << model->classStock[s] << " is in use";
    if (last + 1 < kDynNodes) {
        ASSERT_EQ(model->freqClass[last + 1], 0);
        ASSERT_EQ(model->freq[last + 1], 0xFFFF) << "a count no node reaches after the tree";
    }
    ExpectPrefixTable(model, root);
}

void ExpectBothSound(const AdaptiveModel* model)
{
    ExpectSound(model, kCharRoot, 2 * model->charCodeCount - 2);
    if (model->charCodeCount == kLh2CharCodes)
        ExpectSound(model, kPosRoot, model->posLastNode);
}

// The start routines with the parts of a record that they take.
void StartDyn(VwInstance* inst)
{
    decode_start_dyn(&inst->bits, &inst->link, &inst->model, inst->member.dictBits);
}

void StartFix(VwInstance* inst)
{
    decode_start_fix(&inst->bits, &inst->link, &inst->tables, &inst->model);
}

// A member's start, as the loop makes it, on the given packed bytes.
template <void (*Start)(VwInstance*), uint16_t DictBits>
struct Started : testing_decoder::Decoder {
    explicit Started(const std::vector<uint8_t>& bytes)
    {
        Feed(bytes);
        inst.member.dictBits = DictBits;
        Start(&inst);
    }
    explicit Started(const std::string& bits) : Started(Bits(bits)) {}
};

using Lh2 = Started<StartDyn, 13>;
using Lh1 = Started<StartFix, 12>;

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(gen());
    return out;
}

struct FirstCode {
    const char* bits;
    uint16_t code;
};

TEST(AdaptiveStart, Lh2FirstCodes)
{
    const FirstCode cases[] = {
        {"00000000", 60},  {"00000101", 65},           {"11000100", 256},
        {"111000100", 0},  {"111111111", 59},          {"11100001 00000000", 285},
        {"11100001 11111111", 540},
    };
    for (const FirstCode& c : cases) {
        Lh2 d(std::string(c.bits) + kTrailer);
        EXPECT_EQ(ReadCode<Lh2Codes>(&d.inst), c.code) << c.bits;
        EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), kTrailerValue) << c.bits << ": bits consumed";
    }
}

TEST(AdaptiveStart, Lh1FirstCodesHaveNoEscape)
{
    const FirstCode cases[] = {{"111001101", 65}, {"11000101", 313}};
    for (const FirstCode& c : cases) {
        Lh1 d(std::string(c.bits) + kTrailer);
        EXPECT_EQ(ReadCode<Lh2Codes>(&d.inst), c.code) << c.bits;
        EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), kTrailerValue) << c.bits << ": bits consumed";
        EXPECT_EQ(d.inst.model.escapeCode, 512u);
    }
}

TEST(AdaptiveStart, CodeLengthsOfTheHeapShape)
{
    Lh2 lh2("");
    Lh1 lh1("");
    for (int s = 0; s < kLh2CharCodes; ++s)
        EXPECT_EQ(CharPath(&lh2.inst.model, s).size(), s < 60 ? 9u : 8u) << "-lh2- code " << s;
    for (int s = 0; s < kLh1CharCodes; ++s)
        EXPECT_EQ(CharPath(&lh1.inst.model, s).size(), s < 116 ? 9u : 8u) << "-lh1- code " << s;
    EXPECT_EQ(lh2.inst.model.escapeCode, 285u);
    ExpectBothSound(&lh2.inst.model);
    ExpectBothSound(&lh1.inst.model);
}

TEST(AdaptiveStart, EveryClassIdIsStockedAndNoNodeAfterTheTreesHasAClass)
{
    Lh2 d("");
    for (int i = 0; i < kDynNodes; ++i)
        EXPECT_EQ(d.inst.model.classStock[i], i);
    for (int i = kPosRoot + 1; i < kDynNodes; ++i)
        EXPECT_EQ(d.inst.model.freqClass[i], 0) << "node " << i;
    for (int i = 2 * kLh2CharCodes - 1; i < kPosRoot; ++i)
        EXPECT_EQ(d.inst.model.freqClass[i], 0) << "node " << i;
}

TEST(AdaptiveUpdate, FirstCode65TradesPlacesWithTheEscape)
{
    Lh2 d("00000101 11100001");
    std::vector<std::string> before;
    for (int s = 0; s < kLh2CharCodes; ++s)
        before.push_back(CharPath(&d.inst.model, s));
    ASSERT_EQ(ReadCode<Lh2Codes>(&d.inst), 65);

    EXPECT_EQ(d.inst.model.freq[kCharRoot], 287);
    EXPECT_EQ(CharPath(&d.inst.model, 65), "11100001");
    EXPECT_EQ(CharPath(&d.inst.model, 285), "00000101");
    for (int s = 0; s < kLh2CharCodes; ++s)
        if (s != 65 && s != 285)
            EXPECT_EQ(CharPath(&d.inst.model, s), before[s]) << "code " << s;
    ExpectBothSound(&d.inst.model);
    EXPECT_EQ(ReadCode<Lh2Codes>(&d.inst), 65);
}

// The character tree is halved in the update whose root count it finds at
// 0x8000: with n codes, the (0x8000 - n + 1)-th code of the member.
TEST(AdaptiveRebuild, CharacterTreeAtItsTrigger)
{
    struct Case {
        int codes;
        uint16_t dictBits;
        int rebuildingCode;
    };
    for (Case c : {Case{kLh2CharCodes, 13, 32483}, Case{kLh1CharCodes, 12, 32455}}) {
        testing_decoder::Decoder d;
        d.Feed(RandomBytes(60000, 7));
        d.inst.member.dictBits = c.dictBits;
        if (c.codes == kLh2CharCodes)
            StartDyn(&d.inst);
        else
            StartFix(&d.inst);
        for (int i = 1; i < c.rebuildingCode; ++i)
            ReadCode<Lh2Codes>(&d.inst);
        ASSERT_EQ(d.inst.model.freq[kCharRoot], 0x8000) << "no rebuild before code " << c.rebuildingCode;
        uint32_t halved = 0;
        for (int s = 0; s < c.codes; ++s)
            halved += (d.inst.model.freq[d.inst.model.leafNode[s]] + 1u) / 2;

        ReadCode<Lh2Codes>(&d.inst);
        EXPECT_EQ(d.inst.model.freq[kCharRoot], halved + 1) << c.codes << " codes";
        ExpectBothSound(&d.inst.model);
    }
}

// A tree laid by hand over nodes 628 ...: (count, child value) per node;
// links as the child values give them, no node in a class.
void LayPositionTree(AdaptiveModel* model, const std::vector<std::pair<uint16_t, int16_t>>& nodes)
{
    int last = kPosRoot + static_cast<int>(nodes.size()) - 1;
    for (int i = kPosRoot; i <= last + 1 && i < kDynNodes; ++i)
        model->freqClass[i] = 0;
    model->classLeader[0] = 0;
    for (size_t k = 0; k < nodes.size(); ++k) {
        int node = kPosRoot + static_cast<int>(k);
        model->freq[node] = nodes[k].first;
        model->child[node] = nodes[k].second;
        int16_t v = nodes[k].second;
        if (v > 0)
            model->parent[v - 1] = model->parent[v] = static_cast<int16_t>(node);
        else
            model->leafNode[~v] = static_cast<int16_t>(node);
    }
    model->posLastNode = last;
}

int16_t PosLeaf(int h)
{
    return static_cast<int16_t>(~(kPosLeafBase + h));
}

TEST(AdaptiveRebuild, HalvingRoundsUpAndTheNewLeafGetsItsFirstCount)
{
    Lh2 d("");
    // Leaves h0 ... h4 with counts 0x8000, 3, 2, 1 and 0 (h4 just added).
    LayPositionTree(&d.inst.model, {{0xFFFF, 630},
                             {0x8000, PosLeaf(0)},
                             {6, 632},
                             {3, PosLeaf(1)},
                             {3, 634},
                             {2, PosLeaf(2)},
                             {1, 636},
                             {1, PosLeaf(3)},
                             {0, PosLeaf(4)}});
    d.inst.model.posTotal = 0x8000;
    update_p(4, &d.inst.model);

    const uint16_t expected[] = {0x4000, 2, 1, 1, 1};
    for (int h = 0; h < 5; ++h)
        EXPECT_EQ(d.inst.model.freq[d.inst.model.leafNode[kPosLeafBase + h]], expected[h]) << "code " << h;
    EXPECT_EQ(d.inst.model.freq[kPosRoot], 0xFFFF);
    EXPECT_EQ(d.inst.model.posTotal, 0x4000 + 2 + 1 + 1 + 0 + 1) << "the rebuilt total, then this update";
    ExpectSound(&d.inst.model, kPosRoot, d.inst.model.posLastNode);
}

TEST(AdaptiveRebuild, InternalNodeWinsTheTieOfThreeLeaves)
{
    Lh2 d("");
    // Leaves of counts 4, 2, 1: halved 2, 1, 1.
    LayPositionTree(&d.inst.model, {{0xFFFF, 630}, {4, PosLeaf(0)}, {3, 632}, {2, PosLeaf(1)}, {1, PosLeaf(2)}});
    reconst(kPosRoot, kPosRoot + 5, &d.inst.model);

    EXPECT_EQ(d.inst.model.child[kPosRoot + 1], kPosRoot + 4) << "an internal node of count 2 first";
    EXPECT_EQ(d.inst.model.freq[kPosRoot + 1], 2);
    EXPECT_EQ(PosPath(&d.inst.model, 0), "0");
    EXPECT_EQ(PosPath(&d.inst.model, 1), "11");
    EXPECT_EQ(PosPath(&d.inst.model, 2), "10");
    d.inst.model.freq[kPosRoot] = 0xFFFF;
    ExpectSound(&d.inst.model, kPosRoot, d.inst.model.posLastNode);
}

struct PositionRead {
    uint32_t decoded;
    const char* bits;
    uint16_t value;
};

TEST(AdaptivePositions, GrowthWithTheOutput)
{
    const PositionRead cases[] = {
        {64, "101101", 45},                  // one leaf: no tree bits
        {65, "1 000011", 3},                 // code 0 has grown by a 1 bit
        {65, "0 000001", 65},                // the new code 1
        {200, "10 000000", 0},   {200, "11 000000", 64},
        {200, "01 000000", 128}, {200, "00 111111", 255},
    };
    for (const PositionRead& c : cases) {
        Lh2 d(std::string(c.bits) + kTrailer);
        d.inst.member.decodedCount = c.decoded;
        EXPECT_EQ(ReadPosition<Lh2Codes>(&d.inst), c.value) << c.decoded << ": " << c.bits;
        EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), kTrailerValue) << c.bits << ": bits consumed";
        ExpectSound(&d.inst.model, kPosRoot, d.inst.model.posLastNode);
    }

    Lh2 at200("00 000000");
    at200.inst.member.decodedCount = 200;
    ReadPosition<Lh2Codes>(&at200.inst);
    EXPECT_EQ(at200.inst.model.nextPosCount, 256u);
    EXPECT_EQ(at200.inst.model.posTotal, 4) << "three new leaves, then the read's own update";
}

TEST(AdaptivePositions, TheSingleLeafKeepsCountOneWhileTheTotalMoves)
{
    Lh2 d(bitstrings::Repeat("000111", 5));
    d.inst.member.decodedCount = 64;
    for (int read = 1; read <= 5; ++read) {
        EXPECT_EQ(ReadPosition<Lh2Codes>(&d.inst), 7);
        EXPECT_EQ(d.inst.model.freq[kPosRoot], 1);
        EXPECT_EQ(d.inst.model.posTotal, read);
    }
}

TEST(AdaptivePositions, ReadingTheNewCodeTradesPlaces)
{
    Lh2 d("0 000000  1 000000  0 000000");
    d.inst.member.decodedCount = 65;
    EXPECT_EQ(ReadPosition<Lh2Codes>(&d.inst), 64);
    EXPECT_EQ(ReadPosition<Lh2Codes>(&d.inst), 64) << "bit 1 now selects code 1";
    EXPECT_EQ(ReadPosition<Lh2Codes>(&d.inst), 0);
}

TEST(AdaptivePositions, LastLeafAfter8128Bytes)
{
    Lh2 before("");
    before.inst.member.decodedCount = 8128;
    GrowPosTree(before.inst.member.decodedCount, &before.inst.model);
    EXPECT_EQ(before.inst.model.posLastNode, 880);
    EXPECT_EQ(before.inst.model.nextPosCount, 8128u);

    Lh2 probe("");
    probe.inst.member.decodedCount = 8129;
    GrowPosTree(probe.inst.member.decodedCount, &probe.inst.model);
    EXPECT_EQ(probe.inst.model.posLastNode, 882);
    EXPECT_EQ(probe.inst.model.nextPosCount, 0xFFFFFFFFu);
    ExpectSound(&probe.inst.model, kPosRoot, 882);

    Lh2 d(PosPath(&probe.inst.model, 127) + "111111");
    d.inst.member.decodedCount = 8129;
    EXPECT_EQ(ReadPosition<Lh2Codes>(&d.inst), 8191);
    d.inst.member.decodedCount = 0xFFFFFFF0u;
    ReadPosition<Lh2Codes>(&d.inst);
    EXPECT_EQ(d.inst.model.posLastNode, 882) << "no leaf after the 128th";
}

TEST(AdaptivePositions, RebuildInThe32769thUpdate)
{
    Lh2 d(RandomBytes(80000, 11));
    d.inst.member.decodedCount = 10000;
    ReadPosition<Lh2Codes>(&d.inst);   // 127 new leaves and one read: 128 updates
    ASSERT_EQ(d.inst.model.posTotal, 128);
    for (int update = 129; update <= 32768; ++update)
        ReadPosition<Lh2Codes>(&d.inst);
    ASSERT_EQ(d.inst.model.posTotal, 0x8000);
    uint32_t halved = 0;
    for (int h = 0; h < 128; ++h)
        halved += (d.inst.model.freq[d.inst.model.leafNode[kPosLeafBase + h]] + 1u) / 2;

    ReadPosition<Lh2Codes>(&d.inst);
    EXPECT_EQ(d.inst.model.posTotal, halved + 1);
    EXPECT_EQ(d.inst.model.freq[kPosRoot], 0xFFFF);
    ExpectSound(&d.inst.model, kPosRoot, d.inst.model.posLastNode);
}

// Codes and positions as a member would interleave them, from whatever an
// earlier member left in the buffers: the trees and the class bookkeeping
// come out the same as from clean buffers.
TEST(AdaptiveMember, EarlierContentOfTheBuffersChangesNothing)
{
    auto run = [](int16_t leftover) {
        auto d = std::make_unique<Lh2>(RandomBytes(60000, 3));
        for (int i = 0; i < kDynNodes; ++i) {
            d->inst.model.freqClass[i] = static_cast<int16_t>(leftover == 0 ? 0 : (i * leftover) % 40 + 1);
            d->inst.model.classStock[i] = leftover;
        }
        d->Feed(RandomBytes(60000, 3));
        StartDyn(&d->inst);
        std::vector<uint16_t> out;
        for (int i = 0; i < 20000; ++i) {
            uint16_t code = ReadCode<Lh2Codes>(&d->inst);
            out.push_back(code);
            if (code >= 256)
                out.push_back(ReadPosition<Lh2Codes>(&d->inst));
            d->inst.member.decodedCount += code >= 256 ? code - 253u : 1u;
        }
        ExpectBothSound(&d->inst.model);
        out.push_back(static_cast<uint16_t>(d->inst.model.classAvail));
        return out;
    };
    std::vector<uint16_t> clean = run(0);
    EXPECT_EQ(run(3), clean);
    EXPECT_EQ(run(7), clean);
}

// The update as the model's rules state it, one node at a time: the class
// leader looked up at every node, an exchange whenever it is another node.
namespace stepwise {

void Link(AdaptiveModel* model, int node)
{
    int v = model->child[node];
    if (v > 0)
        model->parent[v - 1] = model->parent[v] = static_cast<int16_t>(node);
    else
        model->leafNode[~v] = static_cast<int16_t>(node);
}

int SwapInc(AdaptiveModel* model, int p)
{
    int16_t b = model->freqClass[p];
    int q = model->classLeader[b];
    if (q != p) {
        std::swap(model->child[p], model->child[q]);
        Link(model, p);
        Link(model, q);
        p = q;
    } else if (model->freqClass[p + 1] != b) {
        ++model->freq[p];
        if (model->freq[p] == model->freq[p - 1]) {
            model->classStock[--model->classAvail] = b;
            model->freqClass[p] = model->freqClass[p - 1];
        }
        return model->parent[p];
    }
    model->classLeader[b] = static_cast<int16_t>(p + 1);
    ++model->freq[p];
    if (model->freq[p] == model->freq[p - 1]) {
        model->freqClass[p] = model->freqClass[p - 1];
    } else {
        int16_t id = model->classStock[model->classAvail++];
        model->freqClass[p] = id;
        model->classLeader[id] = static_cast<int16_t>(p);
    }
    return model->parent[p];
}

void UpdateC(AdaptiveModel* model, int code)
{
    if (model->freq[kCharRoot] == kDynRebuildAt)
        reconst(kCharRoot, 2 * model->charCodeCount - 1, model);
    ++model->freq[kCharRoot];
    int p = model->leafNode[code];
    do
        p = SwapInc(model, p);
    while (p != kCharRoot);
}

void UpdateP(AdaptiveModel* model, int h)
{
    if (model->posTotal == kDynRebuildAt) {
        reconst(kPosRoot, model->posLastNode + 1, model);
        model->posTotal = model->freq[kPosRoot];
        model->freq[kPosRoot] = 0xFFFF;
    }
    for (int p = model->leafNode[kPosLeafBase + h]; p != kPosRoot;)
        p = SwapInc(model, p);
    ++model->posTotal;
}

// A code read bit by bit from the root.
int Walk(VwInstance* m, int root)
{
    int v = m->model.child[root];
    while (v > 0)
        v = m->model.child[v - getbits(1, &m->bits, &m->link)];
    return ~v;
}

}  // namespace stepwise

// The decoders on random bits (so that every code comes with the chance
// its tree gives it, across both rebuilds) read the codes that a walk bit
// by bit and the stepwise update read from the same bits, and leave every
// array as those leave it, the first-bits tables right after every code.
TEST(AdaptiveUpdate, DecodersReadAndCountAsTheStepwiseRulesDo)
{
    for (bool lh2 : {false, true}) {
        const std::vector<uint8_t> packed = RandomBytes(400000, lh2 ? 21 : 22);
        testing_decoder::Decoder d;
        testing_decoder::Decoder ref;
        for (testing_decoder::Decoder* x : {&d, &ref}) {
            for (int buf = kBufChild; buf <= kBufFreq; ++buf)
                memset(x->inst.storage.decoderHandle[buf], 0xA5, buf == kBufLeafNode ? 442 * 2 : kDynNodes * 2);
            x->Feed(packed);
            x->inst.member.dictBits = lh2 ? 13 : 12;
            lh2 ? StartDyn(&x->inst) : StartFix(&x->inst);
        }
        VwInstance* m = &ref.inst;
        ExpectSameModel(d.inst, *m, 0);

        for (int step = 1; step <= 40000; ++step) {
            uint32_t code = ReadCode<Lh2Codes>(&d.inst);
            uint32_t expected = static_cast<uint32_t>(stepwise::Walk(m, kCharRoot));
            stepwise::UpdateC(&m->model, static_cast<int>(expected));
            if (expected == m->model.escapeCode)
                expected += getbits(8, &m->bits, &m->link);
            ASSERT_EQ(code, expected) << "code of step " << step;
            if (lh2) {
                d.inst.member.decodedCount = m->member.decodedCount = static_cast<uint32_t>(step) * 3;
                uint16_t value = ReadPosition<Lh2Codes>(&d.inst);
                GrowPosTree(m->member.decodedCount, &m->model);
                int h = stepwise::Walk(m, kPosRoot) - kPosLeafBase;
                stepwise::UpdateP(&m->model, h);
                ASSERT_EQ(value, h * 64 + getbits(6, &m->bits, &m->link)) << "position of step " << step;
            }
            ExpectSameModel(d.inst, *m, step);
            // A refill left out after an exchange shows in the table at
            // once, and may be mended by a later one: tables every step.
            ExpectPrefixTable(&d.inst.model, kCharRoot);
            if (lh2)
                ExpectPrefixTable(&d.inst.model, kPosRoot);
            if (step % 97 == 0)
                ExpectBothSound(&d.inst.model);
        }
        EXPECT_LT(d.inst.model.freq[kCharRoot], 0x8000 - 1000) << "the character tree was rebuilt";
        if (lh2)
            EXPECT_LT(d.inst.model.posTotal, 0x8000 - 1000) << "the position tree was rebuilt";
    }
}

// The fixed position code of -lh1- (table 0), read after the member's
// start: its code, then 6 plain bits.
TEST(Lh1Positions, FixedTable0)
{
    const struct {
        const char* bits;
        uint16_t value;
    } cases[] = {
        {"000 000000", 0},          // code 0: 3 bits
        {"0010 000000", 64},        // code 1: 4 bits
        {"01010 000001", 257},      // code 4: 5 bits
        {"11111111 111111", 4095},  // code 63: 8 bits, the last
    };
    for (const auto& c : cases) {
        Lh1 d(std::string(c.bits) + kTrailer);
        EXPECT_EQ(ReadPosition<Lh1Codes>(&d.inst), c.value) << c.bits;
        EXPECT_EQ(getbits(16, &d.inst.bits, &d.inst.link), kTrailerValue) << c.bits << ": bits consumed";
    }
}

}  // namespace
