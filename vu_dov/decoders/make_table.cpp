// The code-table builder.
//
// Codes are canonical: shorter codes first, codes of equal length given to
// the symbols in increasing order, every code read most significant bit
// first.  A code of L <= T bits owns the 2^(T-L) consecutive table entries
// whose index begins with it.  A code of L > T bits starts at the entry of
// its first T bits, which holds a node number, and goes on through L - T
// nodes of left (bit 0) / right (bit 1) children; its last child slot holds
// the symbol.  Node numbers start at N and are handed out in order.
#include "make_table.h"

#include <string.h>

namespace {

enum {
    kMaxCodeBits = 16,
    kTreeSlots = kChildSlots,   // entries of left and right
};

// Counts the symbols of each length into count[1..16].  False when a
// length is above 16, when the codes over-subscribe the code space (their
// Kraft sum exceeds 1), or when no code is short enough to own a table
// entry although some code exists: the builder keeps to sets that do none
// of these, and for them writes and follows only what it has written.
bool CountLengths(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits,
                   uint16_t count[kMaxCodeBits + 1])
{
    for (int len = 0; len <= kMaxCodeBits; ++len)
        count[len] = 0;
    for (int s = 0; s < symbolCount; ++s) {
        if (lengths[s] > kMaxCodeBits)
            return false;
        count[lengths[s]]++;
    }
    uint32_t used = 0;   // code space taken, in units of 2^-16
    int shortest = 0;
    for (int len = kMaxCodeBits; len >= 1; --len) {
        used += static_cast<uint32_t>(count[len]) << (kMaxCodeBits - len);
        if (count[len] != 0)
            shortest = len;
    }
    if (used > (1u << kMaxCodeBits))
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
    uint16_t* const entry = &table[code >> (kMaxCodeBits - tableBits)];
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

// Writes `entry` into the `count` table entries from `at`: the entries a
// code of L <= T bits owns, 2^(T-L) of them from a multiple of that count,
// or a whole table.  Above one entry they thus come in whole pairs, and
// above two in whole fours, which are written two and four at a time: with
// blocks a few thousand codes long, a block's tables are rebuilt every few
// dozen KB of output, and most of a build went into these stores.
void FillEntries(uint16_t* at, uint32_t count, uint16_t entry)
{
    if (count == 1) {
        *at = entry;
        return;
    }
    const uint32_t pair = entry * 0x10001u;
    if (count == 2) {
        memcpy(at, &pair, sizeof pair);
        return;
    }
    const uint64_t four = pair * 0x100000001ull;
    for (uint16_t* const end = at + count; at != end; at += 4)
        memcpy(at, &four, sizeof four);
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

TableBuild make_table(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                      CodeTables* tables)
{
    uint16_t count[kMaxCodeBits + 1];
    if (!CountLengths(symbolCount, lengths, tableBits, count))
        return kTableRefused;

    // First code of each length, left-aligned to 16 bits; for lengths up to
    // T both it and the weight are then counted in table entries.
    uint16_t weight[kMaxCodeBits + 2];
    uint16_t next[kMaxCodeBits + 2];
    uint16_t total = 0;
    bool anyCode = false;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
        weight[len] = static_cast<uint16_t>(1u << (kMaxCodeBits - len));
        next[len] = total;
        total = static_cast<uint16_t>(total + weight[len] * count[len]);
        anyCode = anyCode || count[len] != 0;
    }
    if (!anyCode) {
        // No code at all: the table keeps what it held, with this set's
        // lengths for its symbols.  What no build of this member wrote
        // (an earlier member's code, or nothing) is not this member's to
        // keep, nor to read.
        if (CodeHeldIn(table, tables) == 0)
            return kTableEmpty;
        StampKeptLengths(symbolCount, lengths, tableBits, table);
        return kTableKept;
    }
    next[kMaxCodeBits + 1] = total;

    const int shift = kMaxCodeBits - tableBits;
    for (int len = 1; len <= tableBits; ++len) {
        next[len] = static_cast<uint16_t>(next[len] >> shift);
        weight[len] = static_cast<uint16_t>(weight[len] >> shift);
    }

    // Entries past those of the short codes start empty; 0 means no node
    // there yet.  When the short codes cover the table, next(T + 1) has
    // wrapped to 0 and nothing is cleared.
    const uint32_t tableSize = 1u << tableBits;
    const uint32_t firstLong = static_cast<uint32_t>(next[tableBits + 1] >> shift);
    if (firstLong != 0 && firstLong < tableSize)
        memset(table + firstLong, 0, (tableSize - firstLong) * sizeof table[0]);

    int32_t nextNode = symbolCount;
    for (int s = 0; s < symbolCount; ++s) {
        int len = lengths[s];
        if (len == 0)
            continue;
        uint32_t end = static_cast<uint32_t>(next[len]) + weight[len];
        if (len <= tableBits) {
            const uint16_t entry = TableEntry(static_cast<uint32_t>(s), static_cast<uint32_t>(len));
            FillEntries(&table[next[len]], weight[len], entry);
        } else if (!PlaceLongCode(next[len], len, static_cast<uint16_t>(s), tableBits, table, &nextNode,
                                    tables)) {
            return kTableRefused;
        }
        next[len] = static_cast<uint16_t>(end);
    }
    return kTableBuilt;
}

TableBuild MakeSingleTable(int16_t symbolCount, uint16_t symbol, int16_t tableBits, uint16_t* table)
{
    if (symbol >= symbolCount)
        return kTableRefused;
    FillEntries(table, 1u << tableBits, TableEntry(symbol, 0));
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
