// The code-table builder.
//
// Codes are canonical: shorter codes first, codes of equal length given to
// the symbols in increasing order, every code read most significant bit
// first.  A code of L <= T bits owns the 2^(T-L) consecutive table entries
// whose index begins with it.  A code of L > T bits starts at the entry of
// its first T bits, which holds a node number, and goes on through L - T
// nodes of left (bit 0) / right (bit 1) children; its last child slot holds
// the symbol.  Node numbers start at N and are handed out in code order.
//
// A build sorts the codes by length once (a counting sort of their
// entries), then writes the table from its first entry to its last in
// runs of one code each: with blocks a few thousand codes long, a block's
// tables are rebuilt every few dozen KB of output.
#include "make_table.h"

#include <string.h>

namespace {

enum {
    kTreeSlots = kChildSlots,   // entries of left and right
};

// The lengths of the first `symbolCount` symbols into `set`.  False when a
// length is above 16, or there are more symbols than any code has.
bool GatherLengths(int16_t symbolCount, const uint8_t* lengths, CodeLengthSet* set)
{
    if (symbolCount > kCharLenEntries)
        return false;
    StartLengthSet(set);
    for (int s = 0; s < symbolCount; ++s) {
        const uint32_t len = lengths[s];
        if (len > kMaxCodeLength)
            return false;
        if (len != 0)
            AddCodeLength(set, static_cast<uint32_t>(s), len);
    }
    return true;
}

// False when the codes over-subscribe the code space (their Kraft sum
// exceeds 1), or when no code is short enough to own a table entry
// although some code exists: the builder keeps to sets that do neither,
// and for them writes and follows only what it has written.
bool CountsFitTable(const uint16_t count[kMaxCodeLength + 1], int16_t tableBits)
{
    uint32_t used = 0;   // code space taken, in units of 2^-16
    int shortest = 0;
    for (int len = kMaxCodeLength; len >= 1; --len) {
        used += static_cast<uint32_t>(count[len]) << (kMaxCodeLength - len);
        if (count[len] != 0)
            shortest = len;
    }
    if (used > (1u << kMaxCodeLength))
        return false;
    return shortest <= tableBits;
}

// A node with empty children (0) into `node`; false when the node storage
// is used up.
bool NewNode(uint16_t* node, int32_t* nextNode, CodeTables* tables)
{
    if (*nextNode >= kTreeSlots)
        return false;
    tables->left[*nextNode] = 0;
    tables->right[*nextNode] = 0;
    *node = static_cast<uint16_t>(*nextNode);
    ++*nextNode;
    return true;
}

// Places one code longer than the table: from the entry of its first T bits
// through one node per further bit, allocating the nodes not there yet
// (their children start empty, 0), down to the slot that gets the symbol.
// False when the node storage is used up, which no set within the limits
// does (the 510-symbol code needs at most 482 nodes).
bool PlaceLongCode(uint16_t code, int len, uint16_t symbol, int16_t tableBits, uint16_t* table,
                     int32_t* nextNode, CodeTables* tables)
{
    uint16_t* const entry = &table[code >> (kMaxCodeLength - tableBits)];
    uint16_t node = static_cast<uint16_t>(TableValue(*entry));
    if (*entry == 0) {
        if (!NewNode(&node, nextNode, tables))
            return false;
        *entry = TableEntry(node, 0);
    }
    uint16_t mask = static_cast<uint16_t>(0x8000u >> tableBits);
    for (--len; len > tableBits; --len, mask >>= 1) {
        uint16_t* const slot = (code & mask) != 0 ? &tables->right[node] : &tables->left[node];
        if (*slot == 0 && !NewNode(slot, nextNode, tables))
            return false;
        node = *slot;
    }
    ((code & mask) != 0 ? tables->right : tables->left)[node] = symbol;
    return true;
}

// Writes the entries `codes` of `n` codes of one length L <= T in order
// from `at`, each into the `run` = 2^(T-L) consecutive entries it owns.
// Above one entry a run comes in whole pairs, above two in whole fours,
// above four in whole eights and above eight in whole sixteens, which are
// written a pair at a time.  The entries past them.
uint16_t* FillCodes(uint16_t* at, const uint16_t* codes, uint32_t n, uint32_t run)
{
    const uint16_t* const last = codes + n;
    if (run == 1) {
        memcpy(at, codes, n * sizeof *codes);
        return at + n;
    }
    if (run == 2) {
        for (; codes != last; ++codes, at += 2) {
            const uint32_t pair = *codes * 0x10001u;
            memcpy(at, &pair, sizeof pair);
        }
        return at;
    }
    if (run == 4) {
        for (; codes != last; ++codes, at += 4) {
            const uint32_t pair = *codes * 0x10001u;
            memcpy(at, &pair, sizeof pair);
            memcpy(at + 2, &pair, sizeof pair);
        }
        return at;
    }
    if (run == 8) {
        for (; codes != last; ++codes, at += 8) {
            const uint32_t pair = *codes * 0x10001u;
            memcpy(at, &pair, sizeof pair);
            memcpy(at + 2, &pair, sizeof pair);
            memcpy(at + 4, &pair, sizeof pair);
            memcpy(at + 6, &pair, sizeof pair);
        }
        return at;
    }
    for (; codes != last; ++codes) {
        const uint32_t pair = *codes * 0x10001u;
        for (uint16_t* const end = at + run; at != end; at += 16) {
            memcpy(at, &pair, sizeof pair);
            memcpy(at + 2, &pair, sizeof pair);
            memcpy(at + 4, &pair, sizeof pair);
            memcpy(at + 6, &pair, sizeof pair);
            memcpy(at + 8, &pair, sizeof pair);
            memcpy(at + 10, &pair, sizeof pair);
            memcpy(at + 12, &pair, sizeof pair);
            memcpy(at + 14, &pair, sizeof pair);
        }
    }
    return at;
}

// Every entry of a table of 2^T entries set to `entry`.
void FillTable(uint16_t* table, int16_t tableBits, uint16_t entry)
{
    const uint32_t pair = entry * 0x10001u;
    for (uint16_t* const end = table + (1u << tableBits); table != end; table += 2)
        memcpy(table, &pair, sizeof pair);
}

// The symbol count of the code that a build of this member last wrote into
// `table`, one of the two of `tables`; 0 when none did.
uint16_t CodeHeldIn(const uint16_t* table, const CodeTables* tables)
{
    return table == tables->charTable ? tables->charTableCode : tables->posTableCode;
}

// A kept table's symbol entries take the code lengths of the set that
// kept it.
void StampKeptLengths(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table)
{
    const uint32_t tableSize = 1u << tableBits;
    for (uint32_t i = 0; i < tableSize; ++i) {
        uint32_t value = TableValue(table[i]);
        if (value < static_cast<uint32_t>(symbolCount))
            table[i] = TableEntry(value, lengths[value]);
    }
}

}  // namespace

TableBuild MakeTableOfSet(const CodeLengthSet& set, int16_t symbolCount, const uint8_t* lengths, int16_t tableBits,
                          uint16_t* table, CodeTables* tables)
{
    if (!CountsFitTable(set.count, tableBits))
        return kTableRefused;
    if (set.codeCount == 0) {
        // No code at all: the table keeps what it held, with this set's
        // lengths for its symbols.  What no build of this member wrote
        // (an earlier member's code, or nothing) is not this member's to
        // keep, nor to read.
        if (CodeHeldIn(table, tables) == 0)
            return kTableEmpty;
        StampKeptLengths(symbolCount, lengths, tableBits, table);
        return kTableKept;
    }

    // The codes' entries sorted by length, in symbol order within a
    // length: the order of their canonical codes.
    uint16_t sorted[kCharLenEntries];
    uint16_t offset[kMaxCodeLength + 1];
    offset[1] = 0;
    for (int len = 2; len <= kMaxCodeLength; ++len)
        offset[len] = static_cast<uint16_t>(offset[len - 1] + set.count[len - 1]);
    for (uint32_t i = 0; i < set.codeCount; ++i) {
        const uint16_t entry = set.codes[i];
        sorted[offset[TableCodeLength(entry)]++] = entry;
    }

    // The short codes fill the table from its first entry, in code order.
    const uint16_t* code = sorted;
    uint16_t* at = table;
    for (int len = 1; len <= tableBits; ++len) {
        at = FillCodes(at, code, set.count[len], 1u << (tableBits - len));
        code += set.count[len];
    }

    // Entries past those of the short codes start empty; 0 means no node
    // there yet.
    const uint32_t tableSize = 1u << tableBits;
    const uint32_t firstLong = static_cast<uint32_t>(at - table);
    if (firstLong == tableSize)
        return kTableBuilt;
    memset(at, 0, (tableSize - firstLong) * sizeof table[0]);

    // The long codes, their bits left-aligned to 16, from the one after
    // the short codes.
    uint32_t bits = firstLong << (kMaxCodeLength - tableBits);
    int32_t nextNode = symbolCount;
    for (int len = tableBits + 1; len <= kMaxCodeLength; ++len) {
        for (const uint16_t* const last = code + set.count[len]; code != last; ++code) {
            if (!PlaceLongCode(static_cast<uint16_t>(bits), len, static_cast<uint16_t>(TableValue(*code)), tableBits,
                                 table, &nextNode, tables))
                return kTableRefused;
            bits += 1u << (kMaxCodeLength - len);
        }
    }
    return kTableBuilt;
}

TableBuild make_table(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                      CodeTables* tables)
{
    CodeLengthSet set;
    if (!GatherLengths(symbolCount, lengths, &set))
        return kTableRefused;
    return MakeTableOfSet(set, symbolCount, lengths, tableBits, table, tables);
}

TableBuild MakeSingleTable(int16_t symbolCount, uint16_t symbol, int16_t tableBits, uint16_t* table)
{
    if (symbol >= symbolCount)
        return kTableRefused;
    FillTable(table, tableBits, TableEntry(symbol, 0));
    return kTableBuilt;
}

void ResetTableCodes(CodeTables* tables)
{
    tables->charTableCode = 0;
    tables->posTableCode = 0;
}

bool SingleSymbolCode(uint16_t symbol, int16_t symbolCount, uint8_t* lengths, int16_t tableBits, uint16_t* table,
                        uint16_t* heldCode)
{
    memset(lengths, 0, static_cast<size_t>(symbolCount));
    return RecordTable(MakeSingleTable(symbolCount, symbol, tableBits, table), symbolCount, heldCode);
}
