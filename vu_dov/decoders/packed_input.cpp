#include "packed_input.h"

void start_packed_input(LzhInstance* inst)
{
    inst->packedNext = inst->ioBuffer;
    inst->packedEnd = inst->ioBuffer;
}

uint32_t fetch_packed_bytes(LzhInstance* inst)
{
    const uint32_t want = inst->packedLeft < kPackedRunBytes ? inst->packedLeft : kPackedRunBytes;
    uint8_t* const buffer = inst->ioBuffer;
    inst->packedLeft -= want;
    uint32_t got = 0;
    while (got < want) {
        uint16_t delivered = 0;
        if (VwBlockRead(inst->input, buffer + got, static_cast<uint16_t>(want - got), &delivered) != 0 ||
            delivered == 0) {
            // The packed data end here: a code that needs what did not
            // come is past them, like one that runs past the packed size.
            inst->readFault = 1;
            inst->packedLeft = 0;
            break;
        }
        // A host that claims more than it was asked for delivered what
        // was asked.
        got += delivered < want - got ? delivered : want - got;
    }
    inst->packedNext = buffer;
    inst->packedEnd = buffer + got;
    return got;
}
