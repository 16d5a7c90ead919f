// The bit reader of every packed format but -lz5-.
//
// The unread stream is, in order: the 16 bits of bitBuf (most significant
// first), the top bitCount bits of subBitBuf, the next packedLeft bytes of
// input (each most significant bit first), then zero bits without end.
// The reader asks the host for one byte at a time and only when bitBuf and
// subBitBuf together cannot supply the bits wanted, so it never reads a
// byte past the member's packed data.
#include "bit_reader.h"

namespace {

// Takes the next packed byte into subBitBuf, or 0 once the member's packed
// bytes are used up.  A read that fails or delivers nothing leaves
// subBitBuf as the host left it, and the member then does not come out
// whole (readFault).
void take_packed_byte(LzhInstance* inst)
{
    if (inst->packedLeft == 0) {
        inst->subBitBuf = 0;
        return;
    }
    inst->packedLeft--;
    if (VwBlockRead(inst->input, &inst->subBitBuf, 1, &inst->readScratch) != 0 || inst->readScratch == 0)
        inst->readFault = 1;
}

}  // namespace

void init_getbits(LzhInstance* inst)
{
    inst->bitBuf = 0;
    inst->subBitBuf = 0;
    inst->bitCount = 0;
    fillbuf(16, inst);
}

// Advances the stream by n bits (0-255): bitBuf then holds the 16 bits that
// followed them.  The shifts work on 32-bit values, so a byte shifted right
// by 8 is 0, and the bits shifted in always land on zero bits.
void fillbuf(uint8_t n, LzhInstance* inst)
{
    uint32_t bits = n;
    while (bits > inst->bitCount) {
        bits -= inst->bitCount;
        inst->bitBuf = static_cast<uint16_t>((static_cast<uint32_t>(inst->bitBuf) << inst->bitCount) +
                                             (static_cast<uint32_t>(inst->subBitBuf) >> (8 - inst->bitCount)));
        take_packed_byte(inst);
        inst->bitCount = 8;
    }
    inst->bitCount = static_cast<uint8_t>(inst->bitCount - bits);
    inst->bitBuf = static_cast<uint16_t>((static_cast<uint32_t>(inst->bitBuf) << bits) +
                                         (static_cast<uint32_t>(inst->subBitBuf) >> (8 - bits)));
    inst->subBitBuf = static_cast<uint8_t>(static_cast<uint32_t>(inst->subBitBuf) << bits);
}

// The next n bits (0-16) as a number, first bit most significant.
uint16_t getbits(uint8_t n, LzhInstance* inst)
{
    uint16_t value = static_cast<uint16_t>(static_cast<uint32_t>(inst->bitBuf) >> (16 - n));
    fillbuf(n, inst);
    return value;
}
