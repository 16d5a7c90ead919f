// The bit reader of every packed format but -lz5-.
//
// The unread stream is, in order: the 16 bits of bitBuf (most significant
// first), the top bitCount bits of subBitBuf, the next packedLeft bytes of
// input (each most significant bit first), then zero bits without end.
// The reader asks the host for one byte at a time and only when bitBuf and
// subBitBuf together cannot supply the bits wanted, so it never reads a
// byte past the member's packed data.
#include "bit_reader.h"

void init_getbits(LzhInstance* inst)
{
    inst->bitBuf = 0;
    inst->subBitBuf = 0;
    inst->bitCount = 0;
    inst->zeroBytesTaken = 0;
    fillbuf(16, inst);
}

// Advances the stream by n bits (0-255): bitBuf then holds the 16 bits that
// followed them.
void fillbuf(uint8_t n, LzhInstance* inst)
{
    BitStream stream(inst);
    stream.drop(n);
    stream.store();
}

// The next n bits (0-16) as a number, first bit most significant.
uint16_t getbits(uint8_t n, LzhInstance* inst)
{
    BitStream stream(inst);
    uint16_t value = static_cast<uint16_t>(stream.get(n));
    stream.store();
    return value;
}
