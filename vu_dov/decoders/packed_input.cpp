#include "packed_input.h"

#include "../interface/host_link.h"

static_assert(kIoBufferSize >= kPackedRunBytes, "a run of packed bytes fits in the I/O buffer");

void start_packed_input(LzhInstance* inst)
{
    inst->bits.packedNext = inst->link.ioBuffer;
    inst->bits.packedEnd = inst->link.ioBuffer;
}

uint32_t fetch_packed_bytes(LzhInstance* inst)
{
    const uint32_t want = inst->bits.packedLeft < kPackedRunBytes ? inst->bits.packedLeft : kPackedRunBytes;
    uint8_t* const buffer = inst->link.ioBuffer;
    inst->bits.packedLeft -= want;
    uint32_t got = 0;
    while (got < want) {
        uint16_t delivered = 0;
        const bool failed = VwBlockRead(inst->link.input, buffer + got, static_cast<uint16_t>(want - got), &delivered) != 0;
        if (failed || delivered == 0) {
            // The packed data end here: a code that needs what did not
            // come is past them, like one that runs past the packed size.
            inst->bits.readFault = failed ? kPackedReadFailed : kPackedInputEnded;
            inst->bits.packedLeft = 0;
            break;
        }
        got += delivered;
    }
    inst->bits.packedNext = buffer;
    inst->bits.packedEnd = buffer + got;
    return got;
}
