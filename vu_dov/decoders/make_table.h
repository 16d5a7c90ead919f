// Canonical Huffman lookup tables (2^T entries) with trees for longer codes
// in the code tables' left/right arrays.
//
// Bits 5-14 of an entry are its value: below the code's symbol count N a
// symbol, from N up a node whose left child (next bit 0) or right child
// (next bit 1) continues the code.  A symbol entry carries its code length
// in bits 0-4 (0 for the one-symbol fill, and in node entries), so that a
// lookup needs no second read to know how many bits the code took, and the
// entry itself can be the count of the shift that takes them; the length
// is always lengths[symbol] of the array the table was built from, and
// stays so when a description without codes keeps the table.  The tree
// slots in left/right hold plain values.
//
// The builder says what it did; its caller records, per table, the symbol
// count of the code that a build of the current member last wrote into it
// (charTableCode, posTableCode, see RecordTable), so that a decoder never
// reads a table, or follows its nodes, as a code that no build of this
// member made.
#ifndef VU_DOV_DECODERS_MAKE_TABLE_H
#define VU_DOV_DECODERS_MAKE_TABLE_H

#include <stdint.h>

#include "decoder_state.h"

enum {
    kTableValueShift = 5,
    kTableLengthMask = 0x1F,
    kMaxCodeLength = 16,
};

// The entry of a symbol or node with a code length.
static inline uint16_t TableEntry(uint32_t value, uint32_t codeLength)
{
    return static_cast<uint16_t>(value << kTableValueShift | codeLength);
}

// The symbol or node of a table entry.
static inline uint32_t TableValue(uint32_t entry)
{
    return entry >> kTableValueShift;
}

// The code length a symbol entry carries.
static inline uint32_t TableCodeLength(uint32_t entry)
{
    return entry & kTableLengthMask;
}

// What a build did to its table.
enum TableBuild {
    kTableBuilt,     // the table now holds the code of this set
    kTableKept,      // no code in the set: the table holds what it held
    kTableEmpty,     // no code in the set and no code of this member held: nothing read or written
    kTableRefused,   // a set outside the limits: nothing written
};

// A set of code lengths as its reader gathers them for the builder: how
// many codes each length 1-16 has, and the entry (TableEntry) of every
// symbol with a code, in increasing symbol order.
struct CodeLengthSet {
    uint16_t count[kMaxCodeLength + 1];   // count[0]: not read by the build
    uint16_t codeCount;
    uint16_t codes[kCharLenEntries];
};

static inline void StartLengthSet(CodeLengthSet* set)
{
    for (uint32_t len = 0; len <= kMaxCodeLength; ++len)
        set->count[len] = 0;
    set->codeCount = 0;
}

// Symbol `symbol` has a code of `len` bits (1-16); the symbols below it are
// in the set already, and at most kCharLenEntries symbols have codes.  The
// set's code count is *codeCount, which a reader keeps in a local while it
// adds lengths (a store of a length may alias the set's own count) and
// hands back to the set with EndLengthSet().
static inline void AddCodeLengthCounted(CodeLengthSet* set, uint32_t* codeCount, uint32_t symbol, uint32_t len)
{
    set->count[len]++;
    set->codes[(*codeCount)++] = TableEntry(symbol, len);
}

static inline void EndLengthSet(CodeLengthSet* set, uint32_t codeCount)
{
    set->codeCount = static_cast<uint16_t>(codeCount);
}

// AddCodeLengthCounted() on the set's own count.
static inline void AddCodeLength(CodeLengthSet* set, uint32_t symbol, uint32_t len)
{
    uint32_t codeCount = set->codeCount;
    AddCodeLengthCounted(set, &codeCount, symbol, len);
    EndLengthSet(set, codeCount);
}

// Builds the table for `symbolCount` code lengths, its longer codes' trees
// in tables->left/right.  A length set that the builder cannot turn into a
// sound table is refused and nothing is written: lengths above 16,
// over-subscribed sets, sets whose codes are all longer than `tableBits`,
// and more symbols than the widest code has (510).  A set of lengths that
// are all 0 keeps the table as it was, its symbols now taking the lengths
// of this set (0 bits), when a build of the current member wrote it (its
// held code, see RecordTable, is not 0); otherwise the table is neither
// read nor written (kTableEmpty).  `table` is tables->charTable or
// tables->posTable.
TableBuild make_table(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                      CodeTables* tables);

// make_table for lengths that their reader gathered into `set` as it
// stored them in `lengths` (no other of the first `symbolCount` is above
// 0): the same build without another pass over them.
TableBuild MakeTableOfSet(const CodeLengthSet& set, int16_t symbolCount, const uint8_t* lengths, int16_t tableBits,
                          uint16_t* table, CodeTables* tables);

// Fills all 2^tableBits entries with `symbol`: a code of one symbol that
// takes no bits.  A symbol at or above `symbolCount` would read as a node
// that no build made; it is refused (nothing written).
TableBuild MakeSingleTable(int16_t symbolCount, uint16_t symbol, int16_t tableBits, uint16_t* table);

// The one-symbol form of a code description: no lengths (the first
// `symbolCount` of `lengths` cleared), every table entry `symbol`, which
// then takes no bits, and the build noted in `heldCode` (RecordTable).
// False when the symbol lies outside the code.
bool SingleSymbolCode(uint16_t symbol, int16_t symbolCount, uint8_t* lengths, int16_t tableBits, uint16_t* table,
                        uint16_t* heldCode);

// Notes in `heldCode` (charTableCode or posTableCode) what a build left in
// its table: the symbol count of a code it built; unchanged when it kept
// the table.  False when the build was refused, and for a set without
// codes where the member has no table to keep: a code that the member
// needs then has none.
static inline bool RecordTable(TableBuild build, int16_t symbolCount, uint16_t* heldCode)
{
    if (build == kTableBuilt)
        *heldCode = static_cast<uint16_t>(symbolCount);
    return build == kTableBuilt || build == kTableKept;
}

// Forgets what the tables hold; called when a member starts.
void ResetTableCodes(CodeTables* tables);

#endif
