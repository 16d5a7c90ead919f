// The code-table builder: canonical codes in a 2^T table with trees for
// longer codes, and refusal of sets it cannot build soundly.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <random>

#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "lib/huffman.h"
#include "vu_dov/decoders/make_table.h"

namespace {

using testing_decoder::Decoder;

// Tests build tables into a fresh Builder whose char, position and tree arrays all start at this
// value, so a cell the builder never wrote can be told from one it set to 0. Successful builds are
// checked entry by entry, by exact tree nodes, or by walking codes through Lookup; refused builds
// must leave every cell holding this value. The random test at the end ties these together by
// comparing two ways of building the same lengths.
constexpr uint16_t kSentinel = 0xBEEF;

struct Builder : Decoder {
    Builder()
    {
        std::fill(inst.tables.charTable, inst.tables.charTable + 4096, kSentinel);
        std::fill(inst.tables.posTable, inst.tables.posTable + 256, kSentinel);
        std::fill(inst.tables.left, inst.tables.left + 1019, kSentinel);
        std::fill(inst.tables.right, inst.tables.right + 1019, kSentinel);
    }
    // Counts only left cells, so a node counts as written once its left child is set, even to 0.
    // Untouched therefore has to check the right array itself.
    int NodesWritten() const
    {
        int n = 0;
        for (int i = 0; i < 1019; ++i)
            n += inst.tables.left[i] != kSentinel;
        return n;
    }
    // Each {node, left child, right child}.
    void ExpectNodes(std::initializer_list<std::array<uint16_t, 3>> nodes) const
    {
        for (const auto& [node, l, r] : nodes) {
            EXPECT_EQ(inst.tables.left[node], l) << "left of " << node;
            EXPECT_EQ(inst.tables.right[node], r) << "right of " << node;
        }
        // The count catches extra nodes: without it, a build that made the listed nodes and then
        // some others would pass.
        EXPECT_EQ(NodesWritten(), static_cast<int>(nodes.size()));
    }
    bool Untouched() const
    {
        return std::all_of(inst.tables.charTable, inst.tables.charTable + 4096, [](uint16_t v) { return v == kSentinel; }) &&
               std::all_of(inst.tables.posTable, inst.tables.posTable + 256, [](uint16_t v) { return v == kSentinel; }) &&
               NodesWritten() == 0 &&
               std::all_of(inst.tables.right, inst.tables.right + 1019, [](uint16_t v) { return v == kSentinel; });
    }
    // The symbol and code length that the table and tree give for the 16
    // bits `bits`, walked as the decoders walk them.
    std::pair<uint16_t, int> Lookup(const uint16_t* table, int tableBits, uint16_t n, uint16_t bits) const
    {
        const uint16_t entry = table[bits >> (16 - tableBits)];
        // A value below n is a symbol, and the entry itself carries its length. A value of n or
        // more is the number of a tree node, which indexes left and right directly.
        uint16_t j = static_cast<uint16_t>(TableValue(entry));
        if (j < n)
            return {j, static_cast<int>(TableCodeLength(entry))};
        int steps = 0;
        // The first bit the table index did not use: 0x0080 for an 8-bit table, 0x0008 for a
        // 12-bit one. A 1 bit goes right, a 0 bit left.
        uint16_t mask = static_cast<uint16_t>(0x8000u >> tableBits);
        while (j >= n) {
            j = (bits & mask) != 0 ? inst.tables.right[j] : inst.tables.left[j];
            mask >>= 1;
            ++steps;
        }
        // Node entries carry no length, so it is counted: a symbol one step below an 8-bit table
        // has a 9-bit code.
        return {j, tableBits + steps};
    }
};

TEST(MakeTable, WorkedExampleOfNineteenSymbols)
{
    Builder b;
    // The ten codes fill the code space exactly: 1/2 down to 1/256, plus two of 1/512. The nine
    // lengths left at 0 give symbols without codes.
    uint8_t lengths[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
    ASSERT_EQ(make_table(19, lengths, 8, b.inst.tables.posTable, &b.inst.tables), kTableBuilt);
    const struct {
        int first, last, symbol;
    } runs[] = {{0, 127, 0}, {128, 191, 1}, {192, 223, 2}, {224, 239, 3}, {240, 247, 4},
                {248, 251, 5}, {252, 253, 6}, {254, 254, 7}, {255, 255, 19}};
    // A code of length L fills 2^(8-L) entries, so symbol 0 takes 128 and symbol 7 just one. The
    // two 9-bit codes share entry 255, which points to node 19, the first number after the
    // symbols.
    for (const auto& r : runs)
        for (int i = r.first; i <= r.last; ++i)
            ASSERT_EQ(TableValue(b.inst.tables.posTable[i]), r.symbol) << "entry " << i;
    b.ExpectNodes({{19, 8, 9}});
}

TEST(MakeTable, ChainOfTheFiveHundredTenSymbolCode)
{
    Builder b;
    uint8_t lengths[510] = {};
    for (int s = 0; s <= 15; ++s)
        lengths[s] = static_cast<uint8_t>(s + 1);
    // Symbols 15 and 16 both get 16 bits, which completes the set and makes the deepest chain:
    // four nodes below a 12-bit table.
    lengths[16] = 16;
    ASSERT_EQ(make_table(510, lengths, 12, b.inst.tables.charTable, &b.inst.tables), kTableBuilt);
    // Entry 4094 is eleven ones and a zero, exactly the 12-bit code of symbol 11. The all-ones
    // entry 4095 is the prefix shared by the longer codes and so leads to the tree.
    EXPECT_EQ(TableValue(b.inst.tables.charTable[4094]), 11u);
    EXPECT_EQ(TableCodeLength(b.inst.tables.charTable[4094]), 12u);
    EXPECT_EQ(b.inst.tables.charTable[4095], TableEntry(510, 0)) << "a node entry is the node, of no length";
    b.ExpectNodes({{510, 12, 511}, {511, 13, 512}, {512, 14, 513}, {513, 15, 16}});
}

TEST(MakeTable, AllZeroLengthsKeepTheTableWithCodesOfNoBits)
{
    Builder b;
    uint8_t lengths[19] = {};
    EXPECT_EQ(make_table(19, lengths, 8, b.inst.tables.posTable, &b.inst.tables), kTableEmpty)
        << "no build of this member wrote the table";
    EXPECT_TRUE(b.Untouched());

    // A built table that a set without codes keeps: the same symbols and
    // nodes, its symbols now read with the kept set's lengths, 0.
    uint8_t built[14] = {1, 2, 3, 3};
    // Recording the result is what lets the later call without codes return kTableKept; the first
    // call, with nothing recorded, returned kTableEmpty.
    ASSERT_TRUE(RecordTable(make_table(14, built, 8, b.inst.tables.posTable, &b.inst.tables), 14,
                             &b.inst.tables.posTableCode));
    // Entry 0x80 starts with bits 10, the code of symbol 1, so its length is 2 before the kept set
    // replaces it with 0.
    ASSERT_EQ(TableCodeLength(b.inst.tables.posTable[0x80]), 2u);
    // A copy is needed because keeping the table still rewrites the lengths inside its entries.
    std::array<uint16_t, 256> before;
    std::copy(b.inst.tables.posTable, b.inst.tables.posTable + 256, before.begin());
    uint8_t none[14] = {};
    EXPECT_EQ(make_table(14, none, 8, b.inst.tables.posTable, &b.inst.tables), kTableKept);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(TableValue(b.inst.tables.posTable[i]), TableValue(before[i])) << "entry " << i;
        ASSERT_EQ(TableCodeLength(b.inst.tables.posTable[i]), 0u) << "entry " << i;
    }
}

TEST(MakeTable, AllZeroLengthsNeitherReadNorKeepAnEarlierMembersTable)
{
    // An earlier member built the table; this member has built none, so a
    // set without codes leaves it as it is, unread, and is no code.
    Builder b;
    uint8_t built[14] = {1, 2, 3, 3};
    ASSERT_TRUE(RecordTable(make_table(14, built, 8, b.inst.tables.posTable, &b.inst.tables), 14,
                             &b.inst.tables.posTableCode));
    // Clears the record but not the table. The entries are still a valid build, so the kTableEmpty
    // below shows that the record decides, not the contents.
    ResetTableCodes(&b.inst.tables);
    std::array<uint16_t, 256> before;
    std::copy(b.inst.tables.posTable, b.inst.tables.posTable + 256, before.begin());
    uint8_t none[19] = {};
    EXPECT_EQ(make_table(19, none, 8, b.inst.tables.posTable, &b.inst.tables), kTableEmpty);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), b.inst.tables.posTable));
    EXPECT_FALSE(RecordTable(kTableEmpty, 19, &b.inst.tables.posTableCode)) << "the member has no code here";
    EXPECT_EQ(b.inst.tables.posTableCode, 0);
}

TEST(MakeTable, CompleteShortSetFillsEveryEntryWithoutNodes)
{
    Builder b;
    uint8_t lengths[14] = {2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 7, 7};
    ASSERT_EQ(make_table(14, lengths, 8, b.inst.tables.posTable, &b.inst.tables), kTableBuilt);
    EXPECT_TRUE(std::none_of(b.inst.tables.posTable, b.inst.tables.posTable + 256, [](uint16_t v) { return TableValue(v) >= 14; }));
    EXPECT_EQ(b.NodesWritten(), 0);
    // Equal lengths take consecutive codes in symbol order: 00, 01, then
    // 100, 101, then 1100, 1101, ... and 1111100 to 1111111.
    const int firstEntry[14] = {0x00, 0x40, 0x80, 0xA0, 0xC0, 0xD0, 0xE0, 0xE8, 0xF0, 0xF4, 0xF8, 0xFA, 0xFC, 0xFE};
    for (int s = 0; s < 14; ++s) {
        int last = s == 13 ? 0xFF : firstEntry[s + 1] - 1;
        for (int i = firstEntry[s]; i <= last; ++i) {
            ASSERT_EQ(TableValue(b.inst.tables.posTable[i]), static_cast<uint32_t>(s)) << "entry " << i;
            ASSERT_EQ(TableCodeLength(b.inst.tables.posTable[i]), lengths[s]) << "entry " << i;
        }
    }
}

TEST(MakeTable, IncompleteSetLeavesZeroWhereNoCodeReaches)
{
    {
        Builder b;
        uint8_t lengths[510] = {};
        lengths[7] = 1;
        ASSERT_EQ(make_table(510, lengths, 12, b.inst.tables.charTable, &b.inst.tables), kTableBuilt);
        // The only code is the single bit 0, which covers the lower half. The upper half must be 0
        // and not the sentinel, so the build clears entries that no code reaches.
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(b.inst.tables.charTable[i], i < 2048 ? TableEntry(7, 1) : 0) << "entry " << i;
    }
    {
        // One 10-bit code beside a 1-bit one: its node's other child stays 0.
        Builder b;
        uint8_t lengths[19] = {};
        lengths[3] = 1;
        lengths[5] = 10;
        ASSERT_EQ(make_table(19, lengths, 8, b.inst.tables.posTable, &b.inst.tables), kTableBuilt);
        EXPECT_EQ(TableValue(b.inst.tables.posTable[0x7F]), 3u);
        EXPECT_EQ(b.inst.tables.posTable[0x80], TableEntry(19, 0));
        EXPECT_EQ(b.inst.tables.posTable[0x81], 0);
        // Symbol 3 takes code 0, so symbol 5 gets 1000000000. Its first 8 bits select entry 0x80,
        // and the last two zeros go left through nodes 19 and 20. Both right children are written
        // as 0, which is below 19 and so ends a walk.
        b.ExpectNodes({{19, 20, 0}, {20, 5, 0}});
    }
}

struct RefusedSet {
    const char* what;
    std::vector<uint8_t> lengths;   // for N = 19, T = 8
};

// Each set breaks one rule: a length above 16, more codes than the code space holds, or no code
// short enough to fit in the table. An incomplete set is not refused for that alone, as the 1-bit
// and 10-bit pair above shows.
class MakeTableRefuses : public ::testing::TestWithParam<RefusedSet> {};

TEST_P(MakeTableRefuses, WritesNothing)
{
    Builder b;
    std::vector<uint8_t> lengths = GetParam().lengths;
    // make_table is told there are 19 symbols, so the short lists are padded with unused ones to
    // give it that many lengths.
    lengths.resize(19, 0);
    EXPECT_EQ(make_table(19, lengths.data(), 8, b.inst.tables.posTable, &b.inst.tables), kTableRefused);
    EXPECT_TRUE(b.Untouched());
}

// The long over-subscribed set exceeds the space by the smallest step: lengths 1 to 15 leave room
// for two 16-bit codes, and it has three.
INSTANTIATE_TEST_SUITE_P(
    OutOfLimits, MakeTableRefuses,
    ::testing::Values(RefusedSet{"length 17", {1, 2, 3, 17}}, RefusedSet{"length 20", {20}},
                      RefusedSet{"over-subscribed", {1, 1, 1}},
                      RefusedSet{"over-subscribed by one long code", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16, 16}},
                      RefusedSet{"every code longer than the table", {9, 9}},
                      RefusedSet{"codes of several lengths all longer than the table", {9, 9, 10, 10, 10, 10}}),
    [](const ::testing::TestParamInfo<RefusedSet>& info) {
        std::string name = info.param.what;
        // GoogleTest does not accept spaces or hyphens in parameter names, so "length 17" becomes
        // "length_17". The cast matters because isalnum is undefined for negative char values.
        std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(MakeTable, MoreSymbolsThanTheWidestCodeAreRefused)
{
    Builder b;
    std::vector<uint8_t> lengths(511, 0);
    lengths[0] = 1;
    // Two 1-bit codes make a complete set, so the symbol count of 511 is the only ground for
    // refusal.
    lengths[510] = 1;
    EXPECT_EQ(make_table(511, lengths.data(), 12, b.inst.tables.charTable, &b.inst.tables), kTableRefused);
    EXPECT_TRUE(b.Untouched());
}

TEST(MakeTable, SingleSymbolFillKeepsToTheCode)
{
    Builder b;
    // Symbol 13 is the last one below the count of 14; the call further down uses a symbol equal
    // to its count, the first value out of range.
    EXPECT_EQ(MakeSingleTable(14, 13, 8, b.inst.tables.posTable), kTableBuilt);
    EXPECT_TRUE(std::all_of(b.inst.tables.posTable, b.inst.tables.posTable + 256, [](uint16_t v) { return v == TableEntry(13, 0); }))
        << "every entry code 13, of no bits";

    Builder c;
    EXPECT_EQ(MakeSingleTable(510, 510, 12, c.inst.tables.charTable), kTableRefused)
        << "510 would read as a node no build made";
    EXPECT_TRUE(c.Untouched());
}

// Random length sets within the limits, complete and incomplete: every
// canonical code decodes to its symbol with its length (carried by the
// table entry, or counted along the tree), and no walk is longer than 16 bits.
TEST(MakeTable, EveryCodeOfRandomSetsDecodesToItsSymbol)
{
    // The fixed seed repeats the same sets on every run, so a round number in a failure message is
    // enough to reproduce it.
    std::mt19937 rng(11);
    const struct {
        int n, tableBits;
    } shapes[] = {{510, 12}, {19, 8}, {14, 8}, {286, 12}, {128, 8}};
    for (int round = 0; round < 300; ++round) {
        auto shape = shapes[round % 5];
        std::vector<uint32_t> freqs(shape.n, 0);
        int used = 2 + static_cast<int>(rng() % shape.n);
        // Draws may hit the same symbol again, so fewer than `used` symbols can end up with codes.
        // About a quarter of the draws add a large weight, which skews the counts and yields both
        // short and long codes.
        for (int i = 0; i < used; ++i)
            freqs[rng() % shape.n] += 1 + (rng() % 4 == 0 ? rng() % 100000 : rng() % 5);
        std::vector<uint8_t> lengths = lzhtools::HuffmanLengths(freqs, 16);
        // The dropped code is the first that is longer than the shortest, so {1, 2, 2} becomes {1,
        // 0, 2}. Keeping the shortest leaves a code that fits in the table; if all lengths are
        // equal, nothing is dropped.
        if (round % 3 == 0) {
            // Drop a code: the set becomes incomplete.
            for (uint8_t& len : lengths)
                if (len != 0 && len != *std::min_element(lengths.begin(), lengths.end(), [](uint8_t a, uint8_t b2) {
                        // Unused symbols compare as 99, above the 16-bit limit, so a length of 0
                        // is not taken for the shortest.
                        return (a ? a : 99) < (b2 ? b2 : 99);
                    })) {
                    len = 0;
                    break;
                }
        }
        // Computed after the drop, since removing a length shifts the canonical codes that follow
        // it.
        std::vector<uint16_t> codes = lzhtools::CanonicalCodes(lengths);
        Builder b;
        uint16_t* table = shape.tableBits == 12 ? b.inst.tables.charTable : b.inst.tables.posTable;
        ASSERT_EQ(make_table(static_cast<int16_t>(shape.n), lengths.data(), static_cast<int16_t>(shape.tableBits),
                             table, &b.inst.tables),
                  kTableBuilt)
            << "round " << round;
        for (int s = 0; s < shape.n; ++s) {
            if (lengths[s] == 0)
                continue;
            // Moves the code to the top of the 16 bits, as Lookup expects: 101 of length 3 becomes
            // 0xA000.
            uint16_t bits = static_cast<uint16_t>(codes[s] << (16 - lengths[s]));
            auto [symbol, walked] = b.Lookup(table, shape.tableBits, static_cast<uint16_t>(shape.n), bits);
            ASSERT_EQ(symbol, s) << "round " << round;
            ASSERT_EQ(walked, lengths[s]) << "round " << round;
        }

        // The lengths gathered as a reader gathers them build the same.
        CodeLengthSet set;
        // The set must be started before lengths are added. Symbols then go in ascending order,
        // and those without a code are left out.
        StartLengthSet(&set);
        for (int s = 0; s < shape.n; ++s)
            if (lengths[s] != 0)
                AddCodeLength(&set, static_cast<uint32_t>(s), lengths[s]);
        Builder g;
        uint16_t* gathered = shape.tableBits == 12 ? g.inst.tables.charTable : g.inst.tables.posTable;
        ASSERT_EQ(MakeTableOfSet(set, static_cast<int16_t>(shape.n), lengths.data(),
                                 static_cast<int16_t>(shape.tableBits), gathered, &g.inst.tables),
                  kTableBuilt)
            << "round " << round;
        ASSERT_TRUE(std::equal(table, table + (1 << shape.tableBits), gathered)) << "round " << round;
        // Comparing the whole arrays, sentinels included, also proves that both builds used the
        // same nodes and left the same ones alone.
        ASSERT_TRUE(std::equal(b.inst.tables.left, b.inst.tables.left + 1019, g.inst.tables.left)) << "round " << round;
        ASSERT_TRUE(std::equal(b.inst.tables.right, b.inst.tables.right + 1019, g.inst.tables.right)) << "round " << round;
    }
}

}  // namespace
