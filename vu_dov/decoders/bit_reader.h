// The packed bit stream of a member, most significant bit first, taken one
// byte per host read and never beyond `packedLeft`; past it, zero bits,
// counted so that a decoder knows when it has consumed more bits than the
// packed data hold.
#ifndef VU_DOV_DECODERS_BIT_READER_H
#define VU_DOV_DECODERS_BIT_READER_H

#include <stdint.h>

#include "../interface/instance.h"

void init_getbits(LzhInstance* inst);
void fillbuf(uint8_t n, LzhInstance* inst);
uint16_t getbits(uint8_t n, LzhInstance* inst);

// The reader's state held in locals by a decoding loop, so that dropping
// bits neither calls a function nor goes through the instance record until
// a byte has to be read.  It is the same reader as fillbuf: `bits` holds
// bitBuf in bits 31-16 and subBitBuf in bits 15-8 (bits below subBitBuf's
// bitCount valid ones are 0), and drop(n) takes host bytes at exactly the
// moments fillbuf(n) would.  load() and store() move the state between the
// locals and the instance record, which holds it between calls.
//
// The budget is in bits consumed: with z zero bytes shifted in past the
// packed data, the bits consumed beyond them are 8z - 16 - bitCount (the
// 16 bits of bitBuf and the bitCount bits of subBitBuf are still
// unconsumed).  A byte is shifted in only when at least one of its bits
// is consumed, so that leaves bitCount at most 7: the count is above 0
// exactly when z is 3 or more.  Peeking at the zero bits ahead is not
// consuming.
struct BitStream {
    uint32_t bits;
    uint32_t bitCount;
    uint32_t zeroBytes;
    LzhInstance* inst;

    explicit BitStream(LzhInstance* owner) : inst(owner) { load(); }

    void load()
    {
        bits = static_cast<uint32_t>(inst->bitBuf) << 16 | static_cast<uint32_t>(inst->subBitBuf) << 8;
        bitCount = inst->bitCount;
        zeroBytes = inst->zeroBytesTaken;
    }
    void store() const
    {
        inst->bitBuf = static_cast<uint16_t>(bits >> 16);
        inst->subBitBuf = static_cast<uint8_t>(bits >> 8);
        inst->bitCount = static_cast<uint8_t>(bitCount);
        inst->zeroBytesTaken = zeroBytes;
    }

    // True once more bits have been consumed than the packed data hold.
    bool past_end() const { return zeroBytes > 2; }

    // bitBuf: the next 16 bits.
    uint32_t peek16() const { return bits >> 16; }
    // The next n bits (1-16) without consuming them.
    uint32_t peek(uint32_t n) const { return bits >> (32 - n); }

    // fillbuf(n): consumes n bits (0-255).
    void drop(uint32_t n)
    {
        if (n <= bitCount) {
            bits <<= n;
            bitCount -= n;
        } else {
            drop_reading(n);
        }
    }
    // getbits(n): the next n bits (0-16) as a number, consumed.
    uint32_t get(uint32_t n)
    {
        uint32_t value = peek16() >> (16 - n);
        drop(n);
        return value;
    }

    // drop(n) when subBitBuf holds fewer than n bits: while it holds fewer
    // than the bits still wanted, bitBuf takes all it holds and the next
    // byte is read; then the rest is shifted in.  Bits shifted in always
    // land on zero bits.
    void drop_reading(uint32_t n)
    {
        uint8_t subBitBuf = static_cast<uint8_t>(bits >> 8);
        while (n > bitCount) {
            n -= bitCount;
            bits <<= bitCount;
            subBitBuf = take_packed_byte(subBitBuf);
            bits |= static_cast<uint32_t>(subBitBuf) << 8;
            bitCount = 8;
        }
        bits <<= n;
        bitCount -= n;
    }

    // The next packed byte, or 0 once the member's packed bytes are used
    // up (counted).  The read goes into a copy of subBitBuf as it stands: a
    // read that fails or delivers nothing leaves whatever the host left
    // there, and the member then does not come out whole (readFault).
    uint8_t take_packed_byte(uint8_t subBitBuf)
    {
        if (inst->packedLeft == 0) {
            ++zeroBytes;
            return 0;
        }
        inst->packedLeft--;
        uint8_t byte = subBitBuf;
        uint16_t delivered = 0;
        if (VwBlockReadInline(inst->input, &byte, 1, &delivered) != 0 || delivered == 0)
            inst->readFault = 1;
        return byte;
    }
};

// Runs a reader that takes the stream by reference, such as a block-header
// reader, on a copy of `bits` that is handed back after it: a decoding
// loop's own stream then never has its address taken and can stay in
// registers.  What the reader returns.
template <typename Reader>
inline __attribute__((always_inline)) bool read_on_copy(BitStream& bits, LzhInstance* inst, Reader reader)
{
    BitStream copy = bits;
    bool result = reader(copy, inst);
    bits = copy;
    return result;
}

#endif
