// -lh3- block decoding, and the fixed position code that -lh1- shares.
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
// plain bits: u * 64 + bits.  -lh1- positions use 64 codes whose lengths
// come from fixed table 0 and never change within a member.
//
// A block whose lengths name no code keeps the previous block's table.
// The member ends as damaged on a single code outside its alphabet
// (character codes 286-511), on a length set make_table refuses, and on a
// code read from a table that no block of this member has built.
#include <string.h>

#include "../catalogue/lzh_init.h"
#include "../extract/window_loop.h"
#include "adaptive_dyn.h"
#include "bit_reader.h"
#include "block_st0.h"
#include "make_table.h"
#include "method_routines.h"

namespace {

enum {
    kLh3CharCodes = 286,
    kLh3PosCodes = 128,
    kLh1PosCodes = 64,
    kCharTableBits = 12,
    kPosTableBits = 8,
    kLongLengthCode = 285,   // followed by 8 plain bits
};

// The one-code form of a block: no lengths, every table entry the code,
// which then takes no bits.
void single_code(uint16_t code, uint16_t codeCount, uint8_t* lengths, uint8_t tableBits, uint16_t* table,
                 LzhInstance* inst)
{
    memset(lengths, 0, codeCount);
    make_single_table(static_cast<int16_t>(codeCount), code, tableBits, table, inst);
}

// Block header: size, character lengths, position lengths.  Its codes
// start right after it, so a character table that no block of this member
// built damages the member here; positions are checked when one is read.
void read_block_header(LzhInstance* inst)
{
    inst->lblocksize = getbits(16, inst);
    read_tree_c(inst);
    if (inst->damaged)
        return;
    if (getbits(1, inst))
        read_tree_p(inst);
    else
        ready_made(1, inst);
    make_table(kLh3PosCodes, inst->posLen, kPosTableBits, inst->posTable, inst);
    if (!table_holds_code(inst, inst->charTable, kLh3CharCodes))
        inst->damaged = 1;
}

// Positions of -lh3- and -lh1-: a position code u from posTable, then 6
// plain bits, u * 64 + bits.  posTable must hold the member's position
// code (built at the member's start for -lh1-, by a block header for
// -lh3-); otherwise the member is refused.
class St0Positions {
public:
    explicit St0Positions(LzhInstance* inst)
        : posCodes_(static_cast<uint16_t>(inst->posCodeCount)),
          usable_(table_holds_code(inst, inst->posTable, posCodes_))
    {
    }

    LOOP_INLINE uint32_t read(BitStream& bits, LzhInstance* inst) const
    {
        if (!usable_) {
            inst->damaged = 1;
            return kCodeRefused;
        }
        // A code found in the table is at most 8 bits long: with its 6
        // plain bits it lies within the 16 bits ahead, taken in one drop.
        const uint32_t entry = inst->posTable[bits.peek(kPosTableBits)];
        uint32_t u = table_value(entry);
        if (u < posCodes_)
            return u * 64 + take_code_and_bits(bits, table_code_length(entry), 6);
        u = read_table_code(bits, inst->posTable, kPosTableBits, posCodes_, inst->posLen, inst);
        return u * 64 + bits.get(6);
    }

    // After a block header: what posTable holds now.
    void recheck(const LzhInstance* inst) { usable_ = table_holds_code(inst, inst->posTable, posCodes_); }

private:
    const uint16_t posCodes_;
    bool usable_;
};

// The -lh3- codes as the decoding loop reads them, the bit reader and the
// block's count in locals.  A block header is read through the instance
// record (read_block_header) when the count runs out.
class St0Codes {
public:
    explicit St0Codes(LzhInstance* inst)
        : inst_(inst), bits_(inst), blockLeft_(inst->lblocksize), positions_(inst)
    {
    }

    // Next character/length code, 0-540 (285 takes 8 more bits), or
    // kCodeRefused.
    LOOP_INLINE uint32_t code(uint32_t = 0, uint32_t = 0)
    {
        if (blockLeft_ == 0 && !next_block())
            return kCodeRefused;
        --blockLeft_;
        uint32_t k = read_table_code(bits_, inst_->charTable, kCharTableBits, kLh3CharCodes, inst_->charLen, inst_);
        if (k == kLongLengthCode)
            k += bits_.get(8);
        return k;
    }

    LOOP_INLINE uint32_t position(uint32_t = 0, uint32_t = 0) { return positions_.read(bits_, inst_); }

    void store() const
    {
        bits_.store();
        inst_->lblocksize = blockLeft_;
    }

private:
    bool next_block()
    {
        bits_.store();
        read_block_header(inst_);
        bits_.load();
        blockLeft_ = inst_->lblocksize;
        positions_.recheck(inst_);
        return inst_->damaged == 0;
    }

    LzhInstance* const inst_;
    BitStream bits_;
    uint16_t blockLeft_;
    St0Positions positions_;
};

// The -lh1- codes as the decoding loop reads them: character/length codes
// from the adaptive tree, positions from the fixed code in posTable.
class FixCodes {
public:
    explicit FixCodes(LzhInstance* inst) : inst_(inst), bits_(inst), positions_(inst) {}

    LOOP_INLINE uint32_t code(uint32_t = 0, uint32_t = 0) { return read_dyn_code(bits_, inst_); }
    LOOP_INLINE uint32_t position(uint32_t = 0, uint32_t = 0) { return positions_.read(bits_, inst_); }
    void store() const { bits_.store(); }

private:
    LzhInstance* const inst_;
    BitStream bits_;
    St0Positions positions_;
};

}  // namespace

// A fixed table's entry 0 is the length of code 0; the entries after it
// are the codes at which the length grows by one (then 0).
void fixed_position_lengths(int32_t table, int32_t codeCount, uint8_t* lengths)
{
    uint8_t length = static_cast<uint8_t>(FixedTableEntry(table, 0));
    int32_t cursor = 1;
    for (int32_t i = 0; i < codeCount; ++i) {
        while (cursor < kFixedTableEntries && FixedTableEntry(table, cursor) == i) {
            ++length;
            ++cursor;
        }
        lengths[i] = length;
    }
}

void ready_made(int32_t table, LzhInstance* inst)
{
    fixed_position_lengths(table, inst->posCodeCount, inst->posLen);
}

// 286 character/length lengths, each a flag bit and, after flag 1, 4 bits
// v for length v + 1; or, when entries 0-2 all give length 1, a 9-bit code
// that is the only one of the block.
void read_tree_c(LzhInstance* inst)
{
    for (uint16_t i = 0; i < kLh3CharCodes; ++i) {
        inst->charLen[i] = getbits(1, inst) ? static_cast<uint8_t>(getbits(4, inst) + 1) : 0;
        if (i == 2 && inst->charLen[0] == 1 && inst->charLen[1] == 1 && inst->charLen[2] == 1) {
            single_code(getbits(9, inst), kLh3CharCodes, inst->charLen, kCharTableBits, inst->charTable, inst);
            return;
        }
    }
    make_table(kLh3CharCodes, inst->charLen, kCharTableBits, inst->charTable, inst);
}

// 128 position lengths of 4 bits each; or, when entries 0-2 are all 1, a
// 7-bit position code that is the only one of the block.
void read_tree_p(LzhInstance* inst)
{
    for (uint16_t i = 0; i < kLh3PosCodes; ++i) {
        inst->posLen[i] = static_cast<uint8_t>(getbits(4, inst));
        if (i == 2 && inst->posLen[0] == 1 && inst->posLen[1] == 1 && inst->posLen[2] == 1) {
            single_code(getbits(7, inst), kLh3PosCodes, inst->posLen, kPosTableBits, inst->posTable, inst);
            return;
        }
    }
}

void decode_start_st0(LzhInstance* inst)
{
    init_getbits(inst);
    inst->posCodeCount = kLh3PosCodes;
    inst->lblocksize = 0;
}

// -lh1-: adaptive character/length codes (314 of them, matches up to 60
// bytes) and positions from the fixed code of table 0.
void decode_start_fix(LzhInstance* inst)
{
    inst->charCodeCount = kLh1CharCodes;
    inst->maxMatch = 60;
    init_getbits(inst);
    inst->posCodeCount = kLh1PosCodes;
    start_c_dyn(inst);
    ready_made(0, inst);
    make_table(kLh1PosCodes, inst->posLen, kPosTableBits, inst->posTable, inst);
}

uint16_t decode_c_st0(LzhInstance* inst)
{
    return read_one_code<St0Codes>(inst);
}

uint16_t decode_p_st0(LzhInstance* inst)
{
    BitStream bits(inst);
    uint32_t value = St0Positions(inst).read(bits, inst);
    bits.store();
    return value == kCodeRefused ? 0 : static_cast<uint16_t>(value);
}

bool decode_window_st0(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written)
{
    return run_window<St0Codes>(inst, lengthOffset, written);
}

bool decode_window_fix(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written)
{
    return run_window<FixCodes>(inst, lengthOffset, written);
}
