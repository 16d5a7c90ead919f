// -lz5- (LArc): whole bytes over a 4096-byte window with a fixed initial
// pattern.
//
//   flag byte   before every eight codes; bit 0 first: 1 literal, 0 match
//   literal     1 byte
//   match       2 bytes b1, b2: position P = b1 + (b2 AND 0xF0) * 16
//               (0-4095), length (b2 AND 0x0F) + 3 (3-18)
//
// The format numbers its ring 18 bytes ahead of the window, so a match
// reads from window index (P + 18) AND 0xFFF.
#ifndef VU_DOV_DECODERS_LZ5_H
#define VU_DOV_DECODERS_LZ5_H

#include <stdint.h>

#include "code_readers.h"
#include "decoder_state.h"
#include "packed_input.h"

// Start of an -lz5- member: the initial pattern in the 4096 bytes of
// `window`, no flag byte read yet.
void decode_start_lz5(BitReaderState* reader, const HostLink* link, LarcState* larc, uint8_t* window);

// The codes as the decoding loop reads them, the flag byte and the match
// position in locals.  The flag bits still to be used sit below a marker
// bit, so one value says both what they are and how many are left (1:
// none).
class Lz5Codes {
public:
    // Matches of 3 to 18 bytes copy faster with a head of three words
    // than of four (the loop's match copy, see kMatchHeadBytes).
    static constexpr uint32_t kMatchHeadBytes = 12;

    explicit Lz5Codes(const DecoderParts& parts)
        : reader_(parts.bits), link_(parts.link), larc_(parts.larc), next_(reader_->packedNext),
          end_(reader_->packedEnd), flags_(larc_->lzFlagByte | 1u << larc_->lzFlagBits),
          matchPos_(larc_->lzMatchPos), pastEnd_(reader_->zeroBytesTaken != 0)
    {
    }

    // A literal 0-255, or 256 + (b2 AND 0x0F) after keeping P for
    // Position() (the loop's length offset of 253 makes it 3-18 bytes).
    LOOP_INLINE uint32_t Code(uint32_t = 0, uint32_t = 0) { return ReadLz5Code<false>(); }

    // The distance that makes the loop copy from (P + 18) AND 0xFFF.
    LOOP_INLINE uint32_t Position(uint32_t windowPos, uint32_t = 0) const
    {
        return (windowPos - matchPos_ - 19) & 0xFFF;
    }

    // True once a code needed a byte past the member's packed bytes.
    LOOP_INLINE bool PastEnd() const { return pastEnd_; }

    // The fast path: a code takes at most 3 bytes (a flag byte and a
    // match), so the codes counted here lie within the fetched run.
    LOOP_INLINE uint32_t FastBudget() const { return static_cast<uint32_t>(end_ - next_) / 3; }
    LOOP_INLINE void FastTaken(uint32_t) {}
    LOOP_INLINE uint32_t FastCode() { return ReadLz5Code<true>(); }
    LOOP_INLINE uint32_t FastPosition(uint32_t windowPos) const { return Position(windowPos); }

    void Store() const
    {
        reader_->zeroBytesTaken = pastEnd_ ? 1 : 0;
        reader_->packedNext = next_;
        reader_->packedEnd = end_;
        const uint32_t left = 31u - static_cast<uint32_t>(__builtin_clz(flags_));
        larc_->lzFlagByte = flags_ ^ 1u << left;
        larc_->lzFlagBits = left;
        larc_->lzMatchPos = matchPos_;
    }

private:
    // A literal, or a match with its P kept; its bytes taken from the run
    // without a test when the caller knows they are there.
    template <bool kWithinRun>
    LOOP_INLINE uint32_t ReadLz5Code()
    {
        if (flags_ == 1)
            flags_ = NextByte<kWithinRun>() | 0x100u;
        uint32_t code = NextByte<kWithinRun>();
        if ((flags_ & 1) == 0) {
            uint32_t second = NextByte<kWithinRun>();
            matchPos_ = code + (second & 0xF0u) * 16;
            code = 256 + (second & 0x0F);
        }
        flags_ >>= 1;
        return code;
    }

    template <bool kWithinRun>
    LOOP_INLINE uint8_t NextByte()
    {
        return kWithinRun ? *next_++ : TakeByte();
    }

    // The next packed byte of the member, from the fetched run (the next
    // run fetched when it is used up).  Past the member's packed bytes the
    // byte is 0 and the code that needed it is past the end.
    LOOP_INLINE uint8_t TakeByte()
    {
        if (__builtin_expect(next_ == end_, 0) && !Fetch()) {
            pastEnd_ = true;
            return 0;
        }
        return *next_++;
    }

    bool Fetch()
    {
        const uint32_t fetched = FetchPackedBytes(reader_, link_);
        next_ = reader_->packedNext;
        end_ = reader_->packedEnd;
        return fetched != 0;
    }

    BitReaderState* const reader_;
    HostLink* const link_;
    LarcState* const larc_;
    const uint8_t* next_;
    const uint8_t* end_;
    uint32_t flags_;
    uint32_t matchPos_;
    bool pastEnd_;
};


#endif
