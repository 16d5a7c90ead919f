// -lh3-: static Huffman blocks over an 8192-byte window (lh3.cpp holds
// the format).
#ifndef VU_DOV_DECODERS_LH3_H
#define VU_DOV_DECODERS_LH3_H

#include <stdint.h>

#include "bit_reader.h"
#include "code_readers.h"
#include "lh1_lh3_positions.h"
#include "block_fast_path.h"
#include "table_readers.h"

enum {
    kLh3CharCodes = 286,
    kLh3PosCodes = 128,
    kLh3CharTableBits = 12,
    kLh3LongLengthCode = 285,   // followed by 8 plain bits
    kLh3MaxCodeBits = 46,       // a code with its plain bits and position
};

// Start of an -lh3- member: the reader primed, no block read yet.
void decode_start_st0(BitReaderState* reader, HostLink* link, CodeTables* tables);

// Block header: size (into lblocksize), character lengths, position
// lengths, and the tables built from them.  False when the member is
// refused: a length set make_table refuses, a single code outside its
// alphabet, or no character code built by this member.
bool ReadBlockHeaderLh3(BitReader& bits, CodeTables* tables);
// The 286 character/length lengths of a block header, then charTable.
// False when refused.
bool read_tree_c(BitReader& bits, CodeTables* tables);
// The 128 position lengths of a block header (a one-code form builds
// posTable; otherwise no table is built here).  False when refused.
bool read_tree_p(BitReader& bits, CodeTables* tables);

// The -lh3- codes as the decoding loop reads them, the bit reader and the
// block's count in locals; a block header is read on the same bit stream
// when the count runs out.
class Lh3Codes {
public:
    explicit Lh3Codes(const DecoderParts& parts)
        : tables_(parts.tables), bits_(parts.bits, parts.link), blockLeft_(tables_->lblocksize), positions_(tables_)
    {
    }

    // Next character/length code, 0-540 (285 takes 8 more bits), or
    // kCodeRefused.
    LOOP_INLINE uint32_t Code(uint32_t = 0, uint32_t = 0)
    {
        if (blockLeft_ == 0 && !NextBlock())
            return kCodeRefused;
        --blockLeft_;
        uint32_t k = ReadTableCode(bits_, tables_->charTable, kLh3CharTableBits, kLh3CharCodes, tables_->charLen,
                                     tables_);
        if (k == kLh3LongLengthCode)
            k += bits_.Get(8);
        return k;
    }

    LOOP_INLINE uint32_t Position(uint32_t = 0, uint32_t = 0) { return positions_.Read(bits_, tables_); }

    LOOP_INLINE bool PastEnd() const { return bits_.PastEnd(); }

    // The fast path: codes within the fetched run and the block.  A code
    // takes at most 46 bits (a 16-bit character code, 8 plain bits after
    // code 285, a 16-bit position code and its 6 plain bits).  None when
    // posTable does not hold this block's position code.
    LOOP_INLINE uint32_t FastBudget() const
    {
        return BlockFastBudget<kLh3MaxCodeBits>(bits_, positions_.Usable(), blockLeft_);
    }

    LOOP_INLINE void FastTaken(uint32_t codes) { BlockFastTaken(bits_, blockLeft_, codes); }

    // Code() within the budget: a refill without a test, then a code found
    // in the table (at most 12 bits) taken in one consume; 8 bits are left
    // for what follows code 285.
    LOOP_INLINE uint32_t FastCode()
    {
        bits_.RefillFromRun();
        const uint32_t entry = tables_->charTable[bits_.Peek(kLh3CharTableBits)];
        uint32_t k = TableValue(entry);
        if (__builtin_expect(k < kLh3CharCodes, 1))
            bits_.Consume(TableCodeLength(entry));
        else
            k = ReadTableCode(bits_, tables_->charTable, kLh3CharTableBits, kLh3CharCodes, tables_->charLen, tables_);
        if (k == kLh3LongLengthCode) {
            k += bits_.Peek(8);
            bits_.Consume(8);
        }
        return k;
    }

    // FastCode() after a literal: 12 bits are there for the table (a code
    // found in it takes at most 12 of the 24 a refill leaves, a longer one
    // leaves 16 or more), not always the 8 after code 285.
    LOOP_INLINE uint32_t FastCodeAfterLiteral()
    {
        return ReadTableHit(bits_, tables_->charTable, kLh3CharTableBits, kLh3LongLengthCode);
    }

    LOOP_INLINE uint32_t FastPosition(uint32_t = 0) { return positions_.ReadWithinRun(bits_, tables_); }

    void Store() const
    {
        bits_.Store();
        tables_->lblocksize = blockLeft_;
    }

private:
    bool NextBlock()
    {
        bool read = NoteBlockHeader(ReadOnCopy(bits_, tables_, ReadBlockHeaderLh3), bits_, tables_);
        blockLeft_ = tables_->lblocksize;
        positions_.Recheck(tables_);
        return read;
    }

    CodeTables* const tables_;
    BitReader bits_;
    uint16_t blockLeft_;
    Lh1Lh3Positions positions_;
};

#endif
