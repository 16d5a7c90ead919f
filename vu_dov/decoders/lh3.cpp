// -lh3- block decoding.
//
// An -lh3- member is a sequence of blocks, each a header followed by its
// codes.  The header, most significant bit first:
//
//   16 bits      number of character/length codes in the block (0: 65536)
//   286 entries  flag bit; flag 1 is followed by 4 bits v: length v + 1
//                (when entries 0-2 all give length 1, 9 bits name the one
//                code of the block and the other entries are absent)
//   1 bit        1: position lengths follow; 0: fixed lengths (table 1)
//   128 x 4 bits position lengths 0-15 (when entries 0-2 are all 1,
//                7 bits name the one position code instead)
//
// Character/length codes 0-255 are literals, 256-285 match lengths; 285
// takes 8 more bits (285 ... 540).  A position is a position code u and 6
// plain bits: u * 64 + bits (lh1_lh3_positions.h).
//
// A block whose lengths name no code keeps the previous block's table.
// The member ends as damaged on a single code outside its alphabet
// (character codes 286-511), on a length set make_table refuses, and on a
// code read from a table that no block of this member has built.
#include "lh3.h"

static_assert(kLh3CharCodes <= static_cast<int>(kCharLenEntries) && kLh3PosCodes <= static_cast<int>(kPosLenEntries),
              "charLen and posLen hold a length per code");
static_assert(1 << kLh3CharTableBits <= static_cast<int>(kCharTableEntries) &&
                  1 << kPositionTableBits <= static_cast<int>(kPosTableEntries),
              "the lookup tables have an entry per index of their bits");

// Its codes start right after it, so a character table that no block of
// this member built refuses the member here; positions are checked when
// one is read.
bool ReadBlockHeaderLh3(BitReader& bits, CodeTables* tables)
{
    tables->lblocksize = static_cast<uint16_t>(bits.Get(16));
    if (!read_tree_c(bits, tables))
        return false;
    if (bits.Get(1)) {
        if (!read_tree_p(bits, tables))
            return false;
    } else {
        ready_made(kFixedPositionsLh3, tables);
    }
    // A first block without position lengths may hold literals only: its
    // first match refuses the member (Lh1Lh3Positions).
    const TableBuild positions = make_table(kLh3PosCodes, tables->posLen, kPositionTableBits, tables->posTable, tables);
    if (positions != kTableEmpty && !RecordTable(positions, kLh3PosCodes, &tables->posTableCode))
        return false;
    return tables->charTableCode == kLh3CharCodes;
}

// 286 character/length lengths, each a flag bit and, after flag 1, 4 bits
// v for length v + 1; or, when entries 0-2 all give length 1, a 9-bit code
// that is the only one of the block.
bool read_tree_c(BitReader& bits, CodeTables* tables)
{
    for (uint16_t i = 0; i < kLh3CharCodes; ++i) {
        tables->charLen[i] = bits.Get(1) ? static_cast<uint8_t>(bits.Get(4) + 1) : 0;
        if (i == 2 && tables->charLen[0] == 1 && tables->charLen[1] == 1 && tables->charLen[2] == 1)
            return SingleSymbolCode(static_cast<uint16_t>(bits.Get(9)), kLh3CharCodes, tables->charLen,
                                      kLh3CharTableBits, tables->charTable, &tables->charTableCode);
    }
    return RecordTable(make_table(kLh3CharCodes, tables->charLen, kLh3CharTableBits, tables->charTable, tables),
                        kLh3CharCodes, &tables->charTableCode);
}

// 128 position lengths of 4 bits each; or, when entries 0-2 are all 1, a
// 7-bit position code that is the only one of the block.
bool read_tree_p(BitReader& bits, CodeTables* tables)
{
    for (uint16_t i = 0; i < kLh3PosCodes; ++i) {
        tables->posLen[i] = static_cast<uint8_t>(bits.Get(4));
        if (i == 2 && tables->posLen[0] == 1 && tables->posLen[1] == 1 && tables->posLen[2] == 1)
            return SingleSymbolCode(static_cast<uint16_t>(bits.Get(7)), kLh3PosCodes, tables->posLen,
                                      kPositionTableBits, tables->posTable, &tables->posTableCode);
    }
    return true;
}

void decode_start_st0(BitReaderState* reader, HostLink* link, CodeTables* tables)
{
    init_getbits(reader, link);
    tables->posCodeCount = kLh3PosCodes;
    tables->lblocksize = 0;
}
