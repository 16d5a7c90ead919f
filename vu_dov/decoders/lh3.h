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
void decode_start_st0(BitReader* reader, HostLink* link, CodeTables* tables);

// Block header: size (into lblocksize), character lengths, position
// lengths, and the tables built from them.  False when the member is
// refused: a length set make_table refuses, a single code outside its
// alphabet, or no character code built by this member.
bool read_block_header_lh3(BitStream& bits, CodeTables* tables);
// The 286 character/length lengths of a block header, then charTable.
// False when refused.
bool read_tree_c(BitStream& bits, CodeTables* tables);
// The 128 position lengths of a block header (a one-code form builds
// posTable; otherwise no table is built here).  False when refused.
bool read_tree_p(BitStream& bits, CodeTables* tables);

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
    LOOP_INLINE uint32_t code(uint32_t = 0, uint32_t = 0)
    {
        if (blockLeft_ == 0 && !next_block())
            return kCodeRefused;
        --blockLeft_;
        uint32_t k = read_table_code(bits_, tables_->charTable, kLh3CharTableBits, kLh3CharCodes, tables_->charLen,
                                     tables_);
        if (k == kLh3LongLengthCode)
            k += bits_.get(8);
        return k;
    }

    LOOP_INLINE uint32_t position(uint32_t = 0, uint32_t = 0) { return positions_.read(bits_, tables_); }

    LOOP_INLINE bool past_end() const { return bits_.past_end(); }

    // The fast path: codes within the fetched run and the block.  A code
    // takes at most 46 bits (a 16-bit character code, 8 plain bits after
    // code 285, a 16-bit position code and its 6 plain bits).  None when
    // posTable does not hold this block's position code.
    LOOP_INLINE uint32_t fast_budget() const
    {
        return block_fast_budget<kLh3MaxCodeBits>(bits_, positions_.usable(), blockLeft_);
    }

    LOOP_INLINE void fast_taken(uint32_t codes) { block_fast_taken(bits_, blockLeft_, codes); }

    // code() within the budget: a refill without a test, then a code found
    // in the table (at most 12 bits) taken in one consume; 8 bits are left
    // for what follows code 285.
    LOOP_INLINE uint32_t fast_code()
    {
        bits_.refill_from_run();
        const uint32_t entry = tables_->charTable[bits_.peek(kLh3CharTableBits)];
        uint32_t k = table_value(entry);
        if (__builtin_expect(k < kLh3CharCodes, 1))
            bits_.consume(table_code_length(entry));
        else
            k = read_table_code(bits_, tables_->charTable, kLh3CharTableBits, kLh3CharCodes, tables_->charLen, tables_);
        if (k == kLh3LongLengthCode) {
            k += bits_.peek(8);
            bits_.consume(8);
        }
        return k;
    }

    // fast_code() after a literal: 12 bits are there for the table (a code
    // found in it takes at most 12 of the 24 a refill leaves, a longer one
    // leaves 16 or more), not always the 8 after code 285.
    LOOP_INLINE uint32_t fast_code_after_literal()
    {
        return read_table_hit(bits_, tables_->charTable, kLh3CharTableBits, kLh3LongLengthCode);
    }

    LOOP_INLINE uint32_t fast_position(uint32_t = 0) { return positions_.read_within_run(bits_, tables_); }

    void store() const
    {
        bits_.store();
        tables_->lblocksize = blockLeft_;
    }

private:
    bool next_block()
    {
        bool read = note_block_header(read_on_copy(bits_, tables_, read_block_header_lh3), bits_, tables_);
        blockLeft_ = tables_->lblocksize;
        positions_.recheck(tables_);
        return read;
    }

    CodeTables* const tables_;
    BitStream bits_;
    uint16_t blockLeft_;
    Lh1Lh3Positions positions_;
};

#endif
