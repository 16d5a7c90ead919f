// The readers of codes from the lookup tables and trees that make_table
// builds (see make_table.h for the entry format).
#ifndef VU_DOV_DECODERS_TABLE_READERS_H
#define VU_DOV_DECODERS_TABLE_READERS_H

#include <stdint.h>

#include "bit_reader.h"
#include "code_readers.h"
#include "make_table.h"

// The outcome `read` of a block header: a header refused before the
// packed data ran out sets tableRefused (one cut short is the end of the
// data, not a refusal).  `read` itself.
static inline bool NoteBlockHeader(bool read, const BitReader& bits, CodeTables* tables)
{
    if (!read && !bits.PastEnd())
        tables->tableRefused = 1;
    return read;
}

// Follows the tree below a table entry that holds a node: one bit of
// `bits` per node, starting at the bit `mask` selects and going down,
// right for 1 and left for 0, until a symbol (below `symbolCount`) is
// reached.  Only for tables that make_table built for this code: their
// trees end within 16 - T nodes.
static inline uint16_t WalkTree(const CodeTables* tables, uint16_t node, uint16_t symbolCount,
                                 uint16_t bits, uint16_t mask)
{
    do {
        node = (bits & mask) != 0 ? tables->right[node] : tables->left[node];
        mask >>= 1;
    } while (node >= symbolCount);
    return node;
}

// A code of codeBits found in a table entry and the extraBits plain bits
// after it, both within the 16 bits ahead (codeBits + extraBits <= 16):
// consumed in one drop; the plain bits as a number.
static inline __attribute__((always_inline)) uint32_t TakeCodeAndBits(BitReader& bits, uint32_t codeBits,
                                                                        uint32_t extraBits)
{
    uint32_t low = ((bits.Peek16() << codeBits) & 0xFFFFu) >> (16 - extraBits);
    bits.Drop(codeBits + extraBits);
    return low;
}

// A code found in the table, taken from the bits at hand without a
// refill: for a caller that knows the next tableBits bits are there.  A
// value at or above `readyBelow` (a node, or a symbol that needs more
// bits after it) is kCodeNotReady, nothing consumed.
static inline __attribute__((always_inline)) uint32_t
ReadTableHit(BitReader& bits, const uint16_t* table, uint32_t tableBits, uint32_t readyBelow)
{
    const uint32_t entry = table[bits.Peek(tableBits)];
    const uint32_t k = TableValue(entry);
    if (k >= readyBelow)
        return kCodeNotReady;
    bits.Consume(TableCodeLength(entry));
    return k;
}

// Decodes one symbol with a table that make_table (or a one-symbol fill)
// wrote for this code: the next tableBits bits index the table; an entry
// that is a node continues on the bits after them, then the symbol's whole
// code length has been consumed, in two drops (the table's bits, then the
// rest), as the format's readers take them.
//
// A walk ends at a symbol whose length is that of its code, more than
// tableBits and at most 16, when the code is complete.  An incomplete code
// can end it at a slot no code reached (symbol 0), and a kept table at a
// symbol of the keeping set's length, 0: a symbol whose length is below
// tableBits was reached by no code of its length, and is refused
// (kCodeRefused), its table bits consumed.  So a code takes at most 16
// bits, whatever the table.
static inline __attribute__((always_inline)) uint32_t
ReadTableCode(BitReader& bits, const uint16_t* table, uint32_t tableBits, uint32_t symbolCount,
                const uint8_t* lengths, const CodeTables* tables)
{
    const uint32_t entry = table[bits.Peek(tableBits)];
    uint32_t k = TableValue(entry);
    if (k < symbolCount) {
        bits.Drop(TableCodeLength(entry));
        return k;
    }
    bits.Drop(tableBits);
    k = WalkTree(tables, static_cast<uint16_t>(k), static_cast<uint16_t>(symbolCount),
                  static_cast<uint16_t>(bits.Peek16()), 0x8000);
    const uint32_t rest = static_cast<uint32_t>(lengths[k]) - tableBits;   // wraps below tableBits
    if (rest > 16 - tableBits)
        return kCodeRefused;
    bits.Drop(rest);
    return k;
}

#endif
