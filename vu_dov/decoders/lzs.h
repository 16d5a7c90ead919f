// -lzs- (LArc): flags, literals and matches in the bit stream over a
// 2048-byte window that starts as spaces.
//
//   1 bit    1: a literal follows, 0: a match
//   8 bits   literal byte
//   11 bits  match: absolute ring position P (0-2047), then
//   4 bits   L, a match of L + 2 bytes (2-17)
//
// The format numbers its ring 17 bytes ahead of the window, so a match
// reads from window index (P + 17) AND 0x7FF.
#ifndef VU_DOV_DECODERS_LZS_H
#define VU_DOV_DECODERS_LZS_H

#include <stdint.h>

#include "bit_reader.h"
#include "code_readers.h"

// Start of an -lzs- member: the reader primed.
void decode_start_lzs(BitReaderState* reader, HostLink* link);

// The codes as the decoding loop reads them, the bit reader in locals.
class LzsCodes {
public:
    // Matches of 2 to 17 bytes copy faster with a head of three words
    // than of four (the loop's match copy, see kMatchHeadBytes).
    static constexpr uint32_t kMatchHeadBytes = 12;

    explicit LzsCodes(const DecoderParts& parts)
        : larc_(parts.larc), bits_(parts.bits, parts.link), matchPos_(larc_->lzMatchPos)
    {
    }

    // A literal 0-255, or 256 + L after keeping P for Position() (the
    // loop's length offset of 254 makes it L + 2 bytes).  A whole code
    // fits in the 16 bits of bitBuf: flag, literal or flag, P, L.
    LOOP_INLINE uint32_t Code(uint32_t = 0, uint32_t = 0)
    {
        uint32_t taken;
        const uint32_t code = CodeIn(bits_.Peek16(), &taken);
        bits_.Drop(taken);
        return code;
    }

    // The distance that makes the loop copy from (P + 17) AND 0x7FF.
    LOOP_INLINE uint32_t Position(uint32_t windowPos, uint32_t = 0) const
    {
        return (windowPos - matchPos_ - 18) & 0x7FF;
    }

    LOOP_INLINE bool PastEnd() const { return bits_.PastEnd(); }

    // The fast path: codes within the fetched run, each at most 16 bits.
    LOOP_INLINE uint32_t FastBudget() const { return bits_.CodesWithinRun(16); }

    LOOP_INLINE void FastTaken(uint32_t) { bits_.Settle(); }

    // Code() after a refill without a test: 24 bits or more are there.
    LOOP_INLINE uint32_t FastCode()
    {
        bits_.RefillFromRun();
        uint32_t taken;
        const uint32_t code = CodeIn(bits_.Peek16(), &taken);
        bits_.Consume(taken);
        return code;
    }

    LOOP_INLINE uint32_t FastPosition(uint32_t windowPos) const { return Position(windowPos); }

    void Store() const
    {
        bits_.Store();
        larc_->lzMatchPos = matchPos_;
    }

private:
    // The code that the 16 bits ahead begin with (its P kept for
    // Position()), and in *taken the bits it takes.
    LOOP_INLINE uint32_t CodeIn(uint32_t next, uint32_t* taken)
    {
        if (next & 0x8000u) {
            *taken = 9;
            return (next >> 7) & 0xFFu;
        }
        *taken = 16;
        matchPos_ = (next >> 4) & 0x7FFu;
        return 256 + (next & 0xFu);
    }

    LarcState* const larc_;
    BitReader bits_;
    uint32_t matchPos_;
};


#endif
