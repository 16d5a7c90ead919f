// The block decoder of -lh4- and -lh5-.
//
// The packed data is a sequence of blocks, bit-aligned throughout.  Each
// block is
//
//     block size      16 bits: character/length codes in the block (0 = 65536)
//     length code     form A (count 5 bits, 2-bit zero run after the third
//                     length): code lengths of the 19 code-length symbols
//     char lengths    form B: code lengths of the 510 character/length
//                     symbols, coded with the length code
//     position code   form A (count 4 bits, no zero run): code lengths of
//                     the 14 position symbols
//     codes           the block's character/length codes; each one from
//                     256 up is followed by a position code and its extra bits
//
// Character/length symbol k: 0-255 the literal byte k, 256-509 a match of
// length k - 253.  Code-length symbol k: 0 one zero length, 1 a run of 3-18
// zero lengths (4 more bits), 2 a run of 20-531 zero lengths (9 more bits),
// 3-18 the length k - 2.  Position symbol k: 0 the position 0, else the
// positions 2^(k-1) to 2^k - 1, its k - 1 low bits following the code.
//
// A description whose count is 0 gives instead a single symbol whose code
// takes no bits.  The code-length code and the position code share posLen
// and posTable: the position code of a block replaces its length code.
//
// Streams outside the format's limits end the member as damaged: counts or
// zero runs past the 510 character lengths, form-A lengths above 16, a
// single symbol outside its code, a length set make_table refuses, and a
// symbol decoded from a table that no build of this member made for that
// code (a description of lengths that are all 0 keeps the table as it was).
#include <string.h>

#include "../extract/window_loop.h"
#include "bit_reader.h"
#include "block_st1.h"
#include "make_table.h"
#include "method_routines.h"

namespace {

enum {
    kCharCodes = 510,
    kCharTableBits = 12,
    kLengthCodes = 19,
    kPosCodes = 14,
    kPosTableBits = 8,
    kLengthCountBits = 5,
    kPosCountBits = 4,
    kCharCountBits = 9,
    kLengthZeroRunAt = 3,
    kNoZeroRun = -1,
    kMaxFormALength = 16,
};

void refuse(LzhInstance* inst)
{
    inst->damaged = 1;
}

// One length of form A: 3 bits v; v below 7 is the length.  For v = 7 each
// 1 bit that follows adds one, up to the first 0 bit, which is dropped
// too.  The 1 bits are counted within the 13 bits of bitBuf below the
// field, so a length can reach 20; above 16 it is refused (returns 0).
uint8_t read_form_a_length(LzhInstance* inst)
{
    uint16_t len = static_cast<uint16_t>(inst->bitBuf >> 13);
    if (len < 7) {
        fillbuf(3, inst);
        return static_cast<uint8_t>(len);
    }
    for (uint16_t mask = 1u << 12; (inst->bitBuf & mask) != 0; mask >>= 1)
        ++len;
    if (len > kMaxFormALength) {
        refuse(inst);
        return 0;
    }
    fillbuf(static_cast<uint8_t>(len - 3), inst);
    return static_cast<uint8_t>(len);
}

// One code-length symbol, decoded with the length code in posTable.  A
// longer code's tree is walked on bits 7 downwards of bitBuf, below the 8
// bits of the table index; then the code's length is dropped.
uint16_t decode_length_symbol(LzhInstance* inst)
{
    uint16_t k = static_cast<uint16_t>(table_value(inst->posTable[inst->bitBuf >> 8]));
    if (k >= kLengthCodes)
        k = walk_tree(inst, k, kLengthCodes, inst->bitBuf, 0x80);
    fillbuf(inst->posLen[k], inst);
    return k;
}

// Block header: size, length code, character lengths, position code.
// False when the member is refused.
bool read_block_header(LzhInstance* inst)
{
    inst->blockCodesLeft = getbits(16, inst);
    read_pt_len(kLengthCodes, kLengthCountBits, kLengthZeroRunAt, inst);
    if (inst->damaged)
        return false;
    read_c_len(inst);
    if (inst->damaged)
        return false;
    read_pt_len(kPosCodes, kPosCountBits, kNoZeroRun, inst);
    if (inst->damaged)
        return false;
    // Every block holds at least one character/length code, decoded right
    // after this header.
    if (!table_holds_code(inst, inst->charTable, kCharCodes)) {
        refuse(inst);
        return false;
    }
    return true;
}

// The codes of a member's blocks as the decoding loop reads them, the bit
// reader and the block's count in locals.  A block header is read through
// the instance record (read_block_header) when the count runs out.
class St1Codes {
public:
    explicit St1Codes(LzhInstance* inst)
        : inst_(inst), bits_(inst), blockLeft_(inst->blockCodesLeft), charTable_(inst->charTable),
          charLen_(inst->charLen), posTable_(inst->posTable), posLen_(inst->posLen),
          posUsable_(table_holds_code(inst, inst->posTable, kPosCodes))
    {
    }

    // Next character/length symbol, 0-509, or kCodeRefused.
    LOOP_INLINE uint32_t code(uint32_t = 0, uint32_t = 0)
    {
        if (blockLeft_ == 0 && !next_block())
            return kCodeRefused;
        --blockLeft_;
        return read_table_code(bits_, charTable_, kCharTableBits, kCharCodes, charLen_, inst_);
    }

    // Position of a match, 0-8191 (a position symbol, then its extra
    // bits), or kCodeRefused when posTable does not hold this block's
    // position code.
    LOOP_INLINE uint32_t position(uint32_t = 0, uint32_t = 0)
    {
        if (!posUsable_) {
            refuse(inst_);
            return kCodeRefused;
        }
        const uint32_t entry = posTable_[bits_.peek(kPosTableBits)];
        uint32_t j = table_value(entry);
        if (j < kPosCodes) {
            // A code found in the table is at most 8 bits long; with its
            // extra bits it mostly lies within the 16 bits ahead, and then
            // both go in one drop.
            const uint32_t codeBits = table_code_length(entry);
            const uint32_t extraBits = j - (j != 0);
            const uint32_t base = (1u << j) >> 1;
            if (codeBits + extraBits <= 16)
                return base + take_code_and_bits(bits_, codeBits, extraBits);
            bits_.drop(codeBits);
            return base + bits_.get(extraBits);
        }
        j = read_table_code(bits_, posTable_, kPosTableBits, kPosCodes, posLen_, inst_);
        if (j == 0)
            return 0;
        return (1u << (j - 1)) + bits_.get(j - 1);
    }

    void store() const
    {
        bits_.store();
        inst_->blockCodesLeft = blockLeft_;
    }

private:
    bool next_block()
    {
        bits_.store();
        bool read = read_block_header(inst_);
        bits_.load();
        blockLeft_ = inst_->blockCodesLeft;
        posUsable_ = table_holds_code(inst_, posTable_, kPosCodes);
        return read;
    }

    LzhInstance* const inst_;
    BitStream bits_;
    uint16_t blockLeft_;
    const uint16_t* const charTable_;
    const uint8_t* const charLen_;
    const uint16_t* const posTable_;
    const uint8_t* const posLen_;
    bool posUsable_;
};

}  // namespace

void decode_start_st1(LzhInstance* inst)
{
    init_getbits(inst);
    inst->blockCodesLeft = 0;
}

// Form A: count n (countBits), then n lengths into posLen, with a 2-bit run
// of zero lengths after the length at index zeroRunAt - 1 when zeroRunAt is
// not -1.  Only the first symbolCount lengths take part in the code; a
// count above it still has all its lengths read (posLen holds them all).
void read_pt_len(int16_t symbolCount, uint8_t countBits, int16_t zeroRunAt, LzhInstance* inst)
{
    uint16_t n = getbits(countBits, inst);
    if (n == 0) {
        uint16_t symbol = getbits(countBits, inst);
        memset(inst->posLen, 0, static_cast<size_t>(symbolCount));
        make_single_table(symbolCount, symbol, kPosTableBits, inst->posTable, inst);
        return;
    }
    int16_t i = 0;
    while (i < n) {
        uint8_t len = read_form_a_length(inst);
        if (inst->damaged)
            return;
        inst->posLen[i++] = len;
        if (i == zeroRunAt) {
            uint16_t zeros = getbits(2, inst);
            memset(inst->posLen + i, 0, zeros);
            i = static_cast<int16_t>(i + zeros);
        }
    }
    if (i < symbolCount)
        memset(inst->posLen + i, 0, static_cast<size_t>(symbolCount - i));
    make_table(symbolCount, inst->posLen, kPosTableBits, inst->posTable, inst);
}

// Form B: count n (9 bits), then code-length symbols for charLen until n
// lengths are set; a zero run may carry the index past n, not past 510.
void read_c_len(LzhInstance* inst)
{
    uint16_t n = getbits(kCharCountBits, inst);
    if (n == 0) {
        uint16_t symbol = getbits(kCharCountBits, inst);
        memset(inst->charLen, 0, kCharCodes);
        make_single_table(kCharCodes, symbol, kCharTableBits, inst->charTable, inst);
        return;
    }
    if (n > kCharCodes || !table_holds_code(inst, inst->posTable, kLengthCodes)) {
        refuse(inst);
        return;
    }
    uint16_t i = 0;
    while (i < n) {
        uint16_t k = decode_length_symbol(inst);
        if (k > 2) {
            inst->charLen[i++] = static_cast<uint8_t>(k - 2);
            continue;
        }
        uint16_t zeros = 1;
        if (k == 1)
            zeros = static_cast<uint16_t>(getbits(4, inst) + 3);
        else if (k == 2)
            zeros = static_cast<uint16_t>(getbits(9, inst) + 20);
        if (zeros > kCharCodes - i) {
            refuse(inst);
            return;
        }
        memset(inst->charLen + i, 0, zeros);
        i = static_cast<uint16_t>(i + zeros);
    }
    memset(inst->charLen + i, 0, kCharCodes - i);
    make_table(kCharCodes, inst->charLen, kCharTableBits, inst->charTable, inst);
}

// Next character/length symbol, 0-509; a block header is read first when
// the block's codes are used up.
uint16_t decode_c_st1(LzhInstance* inst)
{
    return read_one_code<St1Codes>(inst);
}

// Position of a match, 0-8191: a position symbol, then its extra bits.
uint16_t decode_p_st1(LzhInstance* inst)
{
    St1Codes codes(inst);
    uint32_t p = codes.position();
    codes.store();
    return p == kCodeRefused ? 0 : static_cast<uint16_t>(p);
}

bool decode_window_st1(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written)
{
    return run_window<St1Codes>(inst, lengthOffset, written);
}
