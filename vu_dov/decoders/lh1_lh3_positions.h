// The position code that -lh1- and -lh3- share: a position code u from
// posTable, then 6 plain bits, u * 64 + bits.  -lh1- takes the lengths of
// its 64 codes from fixed table 0 of LzhInit at the member's start; an
// -lh3- block sends its 128 lengths or takes fixed table 1.
#ifndef VU_DOV_DECODERS_LH1_LH3_POSITIONS_H
#define VU_DOV_DECODERS_LH1_LH3_POSITIONS_H

#include <stdint.h>

#include "bit_reader.h"
#include "code_readers.h"
#include "table_readers.h"

enum {
    kFixedPositionsLh1 = 0,   // fixed tables of LzhInit
    kFixedPositionsLh3 = 1,
    kPositionTableBits = 8,
    kPositionLowBits = 6,
};

// The first `codeCount` lengths of fixed table 0 (-lh1-) or 1 (-lh3-).
void FillFixedPositionLengths(int32_t table, int32_t codeCount, uint8_t* lengths);
// posLen[0 ... posCodeCount - 1] from fixed table 0 (-lh1-) or 1 (-lh3-).
void ready_made(int32_t table, CodeTables* tables);

// Positions u * 64 + bits, read with posTable.  posTable must hold the
// member's position code of posCodeCount symbols (built at the member's
// start for -lh1-, by a block header for -lh3-); otherwise a position is
// refused.
class Lh1Lh3Positions {
public:
    explicit Lh1Lh3Positions(const CodeTables* tables)
        : posCodes_(static_cast<uint16_t>(tables->posCodeCount)), usable_(tables->posTableCode == posCodes_)
    {
    }

    LOOP_INLINE uint32_t Read(BitReader& bits, const CodeTables* tables) const
    {
        if (!usable_)
            return kCodeRefused;
        // A code found in the table is at most 8 bits long: with its 6
        // plain bits it lies within the 16 bits ahead, taken in one drop.
        const uint32_t entry = tables->posTable[bits.Peek(kPositionTableBits)];
        uint32_t u = TableValue(entry);
        if (u < posCodes_)
            return u * 64 + TakeCodeAndBits(bits, TableCodeLength(entry), kPositionLowBits);
        return LongCode(bits, tables);
    }

    // Read() for a caller that knows four bytes of the fetched run lie
    // ahead and posTable holds the code: after a refill without a test, a
    // code found in the table (at most 8 bits) and its 6 plain bits are
    // there.
    LOOP_INLINE uint32_t ReadWithinRun(BitReader& bits, const CodeTables* tables) const
    {
        bits.RefillFromRun();
        const uint32_t entry = tables->posTable[bits.Peek(kPositionTableBits)];
        uint32_t u = TableValue(entry);
        if (__builtin_expect(u < posCodes_, 1)) {
            bits.Consume(TableCodeLength(entry));
            const uint32_t low = bits.Peek(kPositionLowBits);
            bits.Consume(kPositionLowBits);
            return u * 64 + low;
        }
        return LongCode(bits, tables);
    }

    bool Usable() const { return usable_; }

    // After a block header: what posTable holds now.
    void Recheck(const CodeTables* tables) { usable_ = tables->posTableCode == posCodes_; }

private:
    // A position code longer than the table, then its plain bits;
    // kCodeRefused for a walk the table refuses.
    LOOP_INLINE uint32_t LongCode(BitReader& bits, const CodeTables* tables) const
    {
        const uint32_t u =
            ReadTableCode(bits, tables->posTable, kPositionTableBits, posCodes_, tables->posLen, tables);
        if (u == kCodeRefused)
            return kCodeRefused;
        return u * 64 + bits.Get(kPositionLowBits);
    }

    const uint16_t posCodes_;
    bool usable_;
};

#endif
