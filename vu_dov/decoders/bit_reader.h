// The packed bit stream of a member, most significant bit first, its bytes
// fetched in runs (packed_input.h) and never beyond the member's packed
// data; past them, zero bits, counted so that a decoder knows when it has
// consumed more bits than the packed data hold.
//
// No byte at or past `end` (the end of the fetched run) is ever read: the
// refills that test take bytes only below it, whatever a decoder consumes,
// and RefillFromRun(), which does not test, is called only within a
// fast path's budget (CodesWithinRun()), which the codes of every table
// keep; in builds with assertions it checks that four bytes lie ahead.
#ifndef VU_DOV_DECODERS_BIT_READER_H
#define VU_DOV_DECODERS_BIT_READER_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "../host_link/host_link.h"
#include "decoder_state.h"

// The reader's state is in `reader`; its packed bytes come through `link`.
void init_getbits(BitReaderState* reader, HostLink* link);
// Consumes n bits (any number).
void fillbuf(uint8_t n, BitReaderState* reader, HostLink* link);
uint16_t getbits(uint8_t n, BitReaderState* reader, HostLink* link);

// The reader's state, held in locals by a decoding loop so that taking
// bits neither calls a function nor goes through the BitReaderState until a
// run of packed bytes is used up.  Load() and Store() move it between the
// locals and the BitReaderState (bitBuf: the top 16 bits of `bits`,
// bitBufLow the rest, bitCount, packedNext, zeroBytesTaken).
//
// `bits` holds the next bitCount bits of the stream from bit 31 down;
// below them lie either further bits of the stream (of the byte at
// `next`, which a refill shifts in again at the same place) or zeros.
// Between operations bitCount is 16 to 31, so the next 16 bits can always
// be looked at; a refill brings it to 24 or more, four bytes at a time
// while the buffer holds them.
//
// The budget is in bits consumed: with z zero bytes shifted in past the
// packed data, 8z - bitCount bits beyond them have been consumed.
// Peeking at the zero bits ahead is not consuming.
struct BitReader {
    uint32_t bits;
    uint32_t bitCount;
    const uint8_t* next;
    const uint8_t* end;
    uint32_t zeroBytes;
    BitReaderState* reader;
    HostLink* link;

    BitReader(BitReaderState* owner, HostLink* source) : reader(owner), link(source) { Load(); }

    void Load()
    {
        bits = static_cast<uint32_t>(reader->bitBuf) << 16 | reader->bitBufLow;
        bitCount = reader->bitCount;
        next = reader->packedNext;
        end = reader->packedEnd;
        zeroBytes = reader->zeroBytesTaken;
    }
    void Store() const
    {
        reader->bitBuf = static_cast<uint16_t>(bits >> 16);
        reader->bitBufLow = static_cast<uint16_t>(bits);
        reader->bitCount = static_cast<uint8_t>(bitCount);
        reader->packedNext = next;
        reader->packedEnd = end;
        reader->zeroBytesTaken = zeroBytes;
    }

    // True once more bits have been consumed than the packed data hold.
    bool PastEnd() const { return zeroBytes != 0 && zeroBytes * 8 > bitCount; }

    // The next 16 bits.
    uint32_t Peek16() const { return bits >> 16; }
    // The next n bits (1-16) without consuming them.
    uint32_t Peek(uint32_t n) const { return bits >> (32 - n); }

    // Consumes n bits (0-16).
    void Drop(uint32_t n)
    {
        bits <<= n;
        bitCount -= n;
        if (bitCount < 16)
            Refill();
    }
    // The next n bits (0-16) as a number, consumed.
    uint32_t Get(uint32_t n)
    {
        uint32_t value = Peek16() >> (16 - n);
        Drop(n);
        return value;
    }
    // Consumes n bits, any number.
    void Skip(uint32_t n)
    {
        for (; n > 16; n -= 16)
            Drop(16);
        Drop(n);
    }

    // Brings bitCount to 24-31: the whole bytes of the next four at `next`
    // that fit go in with one load; near the end of the fetched run, a byte
    // at a time.
    void Refill()
    {
        if (end - next >= 4) {
            RefillFromRun();
            return;
        }
        RefillBytewise();
    }

    // Refill() for a caller that knows four bytes of the run lie at `next`.
    // With bitCount already 24 or more it changes nothing: the bits it ORs
    // in are those already there.
    void RefillFromRun()
    {
        assert(end - next >= 4 && "a fast path's budget let a refill pass the fetched run");
        uint32_t word;
        memcpy(&word, next, 4);
        bits |= __builtin_bswap32(word) >> bitCount;
        next += (31 - bitCount) >> 3;
        bitCount |= 24;
    }

    // Consumes n bits (0-24) without the refill: for a caller that refills
    // before it looks again, and that has at least n bits (see Settle()).
    void Consume(uint32_t n)
    {
        assert(n <= bitCount && "consumed more bits than are at hand");
        bits <<= n;
        bitCount -= n;
    }

    // Back to 16 bits or more after Consume(), so that any reader may go on.
    void Settle()
    {
        if (bitCount < 16)
            Refill();
    }

    // How many codes of at most maxCodeBits bits each surely lie within
    // the fetched run from here, RefillFromRun() before each included:
    // after C more bits are taken, `next` has moved at most (31 + C) / 8
    // bytes on, and a refill reads the 4 bytes there, so any C up to
    // 8 * ahead - 63 stays within the run.  None when fewer than 8 bytes
    // lie ahead (a `next` past `end` included).
    uint32_t CodesWithinRun(uint32_t maxCodeBits) const
    {
        const ptrdiff_t ahead = end - next;
        return ahead < 8 ? 0 : (static_cast<uint32_t>(ahead) * 8 - 63) / maxCodeBits;
    }

    // Refill() a byte at a time, fetching the next run when the buffer is
    // used up, then zero bytes (counted) once the packed data are.  Out of
    // line: the state goes by value, so that a loop's copy never has its
    // address taken and can stay in registers.
    void RefillBytewise()
    {
        State state{bits, bitCount, next, end, zeroBytes};
        state = RefillBytes(reader, link, state);
        bits = state.bits;
        bitCount = state.bitCount;
        next = state.next;
        end = state.end;
        zeroBytes = state.zeroBytes;
    }

    struct State {
        uint32_t bits;
        uint32_t bitCount;
        const uint8_t* next;
        const uint8_t* end;
        uint32_t zeroBytes;
    };
    static State RefillBytes(BitReaderState* reader, HostLink* link, State state);
};

// Runs a reader that takes the stream by reference, such as a block-header
// reader, on a copy of `bits` that is handed back after it: a decoding
// loop's own stream then never has its address taken and can stay in
// registers.  `part` is what the reader works on besides the stream (its
// code tables, say).  What the reader returns.
template <typename Part, typename Reader>
inline __attribute__((always_inline)) bool ReadOnCopy(BitReader& bits, Part* part, Reader reader)
{
    BitReader copy = bits;
    bool result = reader(copy, part);
    bits = copy;
    return result;
}

#endif
