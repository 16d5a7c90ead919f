#include "packed_input.h"

static_assert(kIoBufferSize >= kPackedRunBytes, "a run of packed bytes fits in the I/O buffer");

void StartPackedInput(BitReaderState* reader, const HostLink* link)
{
    reader->packedNext = link->ioBuffer;
    reader->packedEnd = link->ioBuffer;
}

uint32_t FetchPackedBytes(BitReaderState* reader, HostLink* link)
{
    const uint32_t want = reader->packedLeft < kPackedRunBytes ? reader->packedLeft : kPackedRunBytes;
    uint8_t* const buffer = link->ioBuffer;
    reader->packedLeft -= want;
    uint32_t got = 0;
    while (got < want) {
        uint16_t delivered = 0;
        const bool failed = VwBlockRead(link->input, buffer + got, static_cast<uint16_t>(want - got), &delivered) != 0;
        if (failed || delivered == 0) {
            // The packed data end here: a code that needs what did not
            // come is past them, like one that runs past the packed size.
            reader->readFault = failed ? kPackedReadFailed : kPackedInputEnded;
            reader->packedLeft = 0;
            break;
        }
        got += delivered;
    }
    reader->packedNext = buffer;
    reader->packedEnd = buffer + got;
    return got;
}
