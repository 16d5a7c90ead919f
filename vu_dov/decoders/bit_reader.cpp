// The bit reader of every packed format but -lz5-.
//
// The unread stream is, in order: the top bitCount bits of the bit buffer
// (most significant first), the fetched bytes from packedNext to
// packedEnd, the next packedLeft bytes of input (each most significant bit
// first), then zero bits without end.  Bytes come from the host in runs
// (packed_input.h), never past the member's packed data.
#include "bit_reader.h"

#include "packed_input.h"

void init_getbits(BitReaderState* reader, HostLink* link)
{
    StartPackedInput(reader, link);
    reader->bitBuf = 0;
    reader->bitBufLow = 0;
    reader->bitCount = 0;
    reader->zeroBytesTaken = 0;
    BitReader stream(reader, link);
    stream.Refill();
    stream.Store();
}

void fillbuf(uint8_t n, BitReaderState* reader, HostLink* link)
{
    BitReader stream(reader, link);
    stream.Skip(n);
    stream.Store();
}

// The next n bits (0-16) as a number, first bit most significant.
uint16_t getbits(uint8_t n, BitReaderState* reader, HostLink* link)
{
    BitReader stream(reader, link);
    uint16_t value = static_cast<uint16_t>(stream.Get(n));
    stream.Store();
    return value;
}

__attribute__((noinline)) BitReader::State BitReader::RefillBytes(BitReaderState* reader, HostLink* link, State state)
{
    while (state.bitCount < 24) {
        uint32_t byte = 0;
        if (state.next >= state.end && FetchPackedBytes(reader, link) != 0) {
            state.next = reader->packedNext;
            state.end = reader->packedEnd;
        }
        if (state.next < state.end)
            byte = *state.next++;
        else
            ++state.zeroBytes;
        state.bits |= byte << (24 - state.bitCount);
        state.bitCount += 8;
    }
    return state;
}
