// -lh4- to -lh7- and -lhx-: static Huffman blocks over a window of 4096 to
// 524288 bytes (lh4_to_lh7.cpp holds the format).
#ifndef VU_DOV_DECODERS_LH4_TO_LH7_H
#define VU_DOV_DECODERS_LH4_TO_LH7_H

#include <stdint.h>

#include "bit_reader.h"
#include "code_readers.h"
#include "block_fast_path.h"
#include "table_readers.h"

enum {
    kLh4MaxCodeBits = 47,   // a code with its position and extra bits, -lh4- to -lh7-
    kLhxMaxCodeBits = 50,   // -lhx-: 18 extra bits
    kLh4CharCodes = 510,
    kLh4CharTableBits = 12,
    kLh4PosTableBits = 8,
    // The most bits of a position step that the fast path takes (see
    // BlockCodes::StepPosition()): a refill leaves 32 bits of the stream,
    // so after a step of at most 20 the 12 of the next code's table index
    // are there; -lhx-, whose far positions take up to 26, looks its next
    // entry up after a refill.
    kLh4FastPositionBits = 20,
    kLhxFastPositionBits = 24,
    kLh7PosCodes = 17,   // the widest position code of -lh4- to -lh7-
};

// Start of a member: the reader primed, no block read yet, and the size of
// the position code from dictBits (14 up to 8192-byte windows, else
// dictBits + 1).
void decode_start_st1(BitReaderState* reader, HostLink* link, CodeTables* tables, uint16_t dictBits);

// Block header: size (into blockCodesLeft), code-length code, character
// lengths, position code.  False when the member is refused.
bool ReadBlockHeaderLh4(BitReader& bits, CodeTables* tables);

// Form A into posLen/posTable: the code-length code (19, 5, 3) or the
// position code (posCodeCount, 4 or 5, -1 for no zero run).  False when
// refused.
bool read_pt_len(BitReader& bits, int16_t symbolCount, uint8_t countBits, int16_t zeroRunAt, CodeTables* tables);

// Form B into charLen/charTable: the 510 character/length code lengths,
// coded with the code-length code in posTable.  False when refused.
bool read_c_len(BitReader& bits, CodeTables* tables);

// The codes of a member's blocks as the decoding loop reads them, the bit
// reader and the block's count in locals; a block header is read on the
// same bit stream when the count runs out.  kWidePositions: positions may
// take more than 16 extra bits (-lhx-); the other methods' loops are built
// without the test for them.
template <bool kWidePositions>
class BlockCodes {
public:
    explicit BlockCodes(const DecoderParts& parts)
        : tables_(parts.tables), bits_(parts.bits, parts.link), blockLeft_(tables_->blockCodesLeft),
          charTable_(tables_->charTable), charLen_(tables_->charLen), posTable_(tables_->posTable),
          posLen_(tables_->posLen), posSteps_(tables_->posSteps),
          posCodes_(static_cast<uint32_t>(tables_->posCodeCount)), posUsable_(tables_->posTableCode == posCodes_)
    {
    }

    // Next character/length symbol, 0-509, or kCodeRefused.
    LOOP_INLINE uint32_t Code(uint32_t = 0, uint32_t = 0)
    {
        if (blockLeft_ == 0 && !NextBlock())
            return kCodeRefused;
        --blockLeft_;
        return ReadTableCode(bits_, charTable_, kLh4CharTableBits, kLh4CharCodes, charLen_, tables_);
    }

    // Position of a match, 0 to 2^dictBits - 1 (a position symbol, then
    // its extra bits, up to 18 of them), or kCodeRefused when posTable
    // does not hold this block's position code.
    LOOP_INLINE uint32_t Position(uint32_t = 0, uint32_t = 0)
    {
        if (!posUsable_)
            return kCodeRefused;
        const uint32_t entry = posTable_[bits_.Peek(kLh4PosTableBits)];
        uint32_t j = TableValue(entry);
        if (j < posCodes_) {
            // A code found in the table is at most 8 bits long; with its
            // extra bits it mostly lies within the 16 bits ahead, and then
            // both go in one drop.
            const uint32_t codeBits = TableCodeLength(entry);
            const uint32_t extraBits = j - (j != 0);
            const uint32_t base = (1u << j) >> 1;
            if (codeBits + extraBits <= 16)
                return base + TakeCodeAndBits(bits_, codeBits, extraBits);
            bits_.Drop(codeBits);
            return base + ExtraBits(extraBits);
        }
        return LongPosition();
    }

    LOOP_INLINE bool PastEnd() const { return bits_.PastEnd(); }

    // The fast path: codes within the fetched run and the block.  A code
    // takes at most 47 bits, 50 for -lhx-: a character code of at most 16
    // (a table entry gives at most 12 bits, a kept table's 0, and a walk at
    // most 16 or a refusal, see ReadTableCode), a position code of at
    // most 16 and 15 extra bits (18 for -lhx-).  None when posTable does not
    // hold this block's position code: Position() refuses such a match.
    LOOP_INLINE uint32_t FastBudget() const
    {
        return BlockFastBudget<kWidePositions ? kLhxMaxCodeBits : kLh4MaxCodeBits>(bits_, posUsable_, blockLeft_);
    }

    LOOP_INLINE void FastTaken(uint32_t codes) { BlockFastTaken(bits_, blockLeft_, codes); }

    // The fast path's codes by their table entries (see window_loop.h),
    // each entry looked up from the bits at hand before the refill for the
    // code after it: a refill without a test leaves the 32 bits of the
    // buffer all the stream's and 24 or more of them counted, so after a
    // literal found in the table (at most 12 bits) the 12 after it are
    // there.
    LOOP_INLINE uint32_t FastStart() { return NextEntry(); }

    static LOOP_INLINE bool IsLiteral(uint32_t entry) { return entry < kLiteralEntries; }
    static LOOP_INLINE uint8_t Literal(uint32_t entry) { return static_cast<uint8_t>(TableValue(entry)); }

    // Takes a literal's code (IsLiteral()); the entry of the code after it.
    LOOP_INLINE uint32_t TakeLiteral(uint32_t entry)
    {
        bits_.Consume(TableCodeLength(entry));
        const uint32_t next = charTable_[bits_.Peek(kLh4CharTableBits)];
        bits_.RefillFromRun();
        return next;
    }

    // Whether an entry that is not a literal's holds a length symbol (the
    // others are nodes of longer codes), and which.
    static LOOP_INLINE bool HoldsLength(uint32_t entry) { return entry < kNodeEntries; }
    static LOOP_INLINE uint32_t Symbol(uint32_t entry) { return TableValue(entry); }

    // Takes the code of an entry that HoldsLength() and the position after
    // it: the position's step is looked up from the bits the length code
    // left (it took at most 12), before the refill for its extra bits.
    LOOP_INLINE uint32_t TakeLengthAndPosition(uint32_t entry)
    {
        bits_.Consume(TableCodeLength(entry));
        const PositionStep step = posSteps_[bits_.Peek(kLh4PosTableBits)];
        bits_.RefillFromRun();
        return StepPosition(step);
    }

    // Takes the code of a node entry: a literal or a length symbol whose
    // code is longer than the table, or kCodeRefused.
    LOOP_INLINE uint32_t TakeCode(uint32_t)
    {
        return ReadTableCode(bits_, charTable_, kLh4CharTableBits, kLh4CharCodes, charLen_, tables_);
    }

    // The entry of the code at the start of the fast path, after a
    // position, or after TakeCode()'s literal, looked up before the refill:
    // 12 bits of the stream are at hand there (the reader keeps 16 between
    // codes; a step takes at most kLh4FastPositionBits of the 32 after its
    // refill), except after -lhx-'s steps, which take up to 24, so that
    // its refill comes first.
    LOOP_INLINE uint32_t NextEntry()
    {
        if constexpr (kWidePositions)
            bits_.RefillFromRun();
        const uint32_t next = charTable_[bits_.Peek(kLh4CharTableBits)];
        if constexpr (!kWidePositions)
            bits_.RefillFromRun();
        return next;
    }

    // Position() within the budget, after a length code that TakeCode()
    // took: after the refill at least 24 bits are there, enough for a step
    // (a code found in the table, at most 8 bits, and its extra bits,
    // together at most kLh4FastPositionBits, kLhxFastPositionBits for
    // -lhx-; a longer code or step is marked as a node and goes through
    // LongPosition()).
    LOOP_INLINE uint32_t FastPosition(uint32_t = 0)
    {
        bits_.RefillFromRun();
        return StepPosition(posSteps_[bits_.Peek(kLh4PosTableBits)]);
    }

    // The position whose step is `step`, at least 24 bits at hand.
    LOOP_INLINE uint32_t StepPosition(PositionStep step)
    {
        if (__builtin_expect(step.isNode == 0, 1)) {
            // Position j >= 1 is a 1 bit above its j - 1 extra bits: the
            // top j bits of the stream after the code with a 1 set above
            // them.  Shifted one place further, the same expression gives
            // 0 for j = 0.
            const uint32_t position = (((bits_.bits << step.codeBits) >> 2) | 0x40000000u) >> step.shift;
            bits_.Consume(step.totalBits);
            return position;
        }
        return LongPosition();
    }

    void Store() const
    {
        bits_.Store();
        tables_->blockCodesLeft = blockLeft_;
    }

private:
    static constexpr uint32_t kLiteralEntries = 256u << kTableValueShift;
    static constexpr uint32_t kNodeEntries = static_cast<uint32_t>(kLh4CharCodes) << kTableValueShift;

    // A position symbol whose code is longer than the table, then its
    // extra bits; kCodeRefused for a walk the table refuses.
    LOOP_INLINE uint32_t LongPosition()
    {
        const uint32_t j = ReadTableCode(bits_, posTable_, kLh4PosTableBits, posCodes_, posLen_, tables_);
        if (j == 0 || j == kCodeRefused)
            return j;
        return (1u << (j - 1)) + ExtraBits(j - 1);
    }

    // The n extra bits of a position: 0-16, or with kWidePositions 0-18.
    LOOP_INLINE uint32_t ExtraBits(uint32_t n)
    {
        if (!kWidePositions || __builtin_expect(n <= 16, 1))
            return bits_.Get(n);
        const uint32_t high = bits_.Get(n - 16);
        return high << 16 | bits_.Get(16);
    }

    bool NextBlock()
    {
        bool read = ReadOnCopy(bits_, tables_, ReadBlockHeaderLh4);
        blockLeft_ = tables_->blockCodesLeft;
        posUsable_ = tables_->posTableCode == posCodes_;
        return read;
    }

    CodeTables* const tables_;
    BitReader bits_;
    uint16_t blockLeft_;
    const uint16_t* const charTable_;
    const uint8_t* const charLen_;
    const uint16_t* const posTable_;
    const uint8_t* const posLen_;
    const PositionStep* const posSteps_;
    const uint32_t posCodes_;
    bool posUsable_;
};

using Lh4To7Codes = BlockCodes<false>;
// -lhx-: the position code of its 512 KiB window takes up to 18 extra bits.
using LhxCodes = BlockCodes<true>;

#endif
