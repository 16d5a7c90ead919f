// The sliding-window loop shared by the seven compressed methods, and the
// dispatch that binds each method index to its dictionary size and its
// start, code and position routines.
//
// Every method is LZ77 over a ring of dictSize bytes (2048, 4096 or 8192)
// that starts filled with spaces and doubles as the output buffer.  A code
// 0-255 is a literal byte; a code from 256 up is a match of length code -
// 253 (code - 254 for -lzs-) whose bytes start d + 1 bytes behind the write
// position, d being the position that follows the code.  The ring is
// written out each time it fills, and once more for the rest at the end.
#include <string.h>

#include "../catalogue/lzh_init.h"
#include "../decoders/adaptive_lh1_lh2.h"
#include "../decoders/lh3.h"
#include "../decoders/lh4_to_lh7.h"
#include "../decoders/lz5.h"
#include "../decoders/lzs.h"
#include "../decoders/make_table.h"
#include "decode.h"
#include "driver.h"
#include "window_loop.h"

namespace {

enum {
    kLengthOffset = 253,
    kLengthOffsetLzs = 254,
    kSpace = 0x20,
};

// Decodes codes until the member's size is reached or its data is refused,
// with the loop built for the method.  False when a flush ended the
// member.
bool decode_codes(LzhInstance* inst, uint32_t* written)
{
    switch (inst->hdr.methodIndex) {
    case kMethodLh4:
    case kMethodLh5:
        return run_window<Lh4To7Codes>(inst, kLengthOffset, written);
    case kMethodLh1:
        return run_window<Lh1Codes>(inst, kLengthOffset, written);
    case kMethodLh2:
        return run_window<Lh2Codes>(inst, kLengthOffset, written);
    case kMethodLh3:
        return run_window<Lh3Codes>(inst, kLengthOffset, written);
    case kMethodLzs:
        return run_window<LzsCodes>(inst, kLengthOffsetLzs, written);
    case kMethodLz5:
        return run_window<Lz5Codes>(inst, kLengthOffset, written);
    default:
        // decode_start refuses every other index before any code is read.
        return true;
    }
}

}  // namespace

bool copy_match_wrapping(LzhInstance* inst, uint32_t* pos, uint32_t source, uint32_t length, uint32_t* written)
{
    const uint32_t wrap = inst->dictSize - 1u;
    uint8_t* const window = inst->window;
    for (uint32_t i = 0; i < length; ++i) {
        window[(*pos)++] = window[(source + i) & wrap];
        if (*pos == inst->dictSize) {
            if (!flush_window(inst, written))
                return false;
            *pos = 0;
        }
    }
    return true;
}

bool flush_window(LzhInstance* inst, uint32_t* written)
{
    inst->curPos = VwBlockTell(inst->input);
    if (!WriteOutput(inst, inst->window, inst->dictSize)) {
        inst->errorFlag = 1;
        return false;
    }
    inst->windowPos = 0;
    *written += inst->dictSize;
    if (ReportProgress(inst, *written)) {
        inst->errorFlag = 1;
        return false;
    }
    return true;
}

void set_dicbit(LzhInstance* inst)
{
    switch (inst->hdr.methodIndex) {
    case kMethodLh1:
    case kMethodLh4:
    case kMethodLz5:
        inst->dictBits = 12;
        break;
    case kMethodLh2:
    case kMethodLh3:
    case kMethodLh5:
        inst->dictBits = 13;
        break;
    case kMethodLzs:
        inst->dictBits = 11;
        break;
    default:
        break;
    }
}

void decode_start(LzhInstance* inst)
{
    switch (inst->hdr.methodIndex) {
    case kMethodLh1:
        decode_start_fix(inst);
        break;
    case kMethodLh2:
        decode_start_dyn(inst);
        break;
    case kMethodLh3:
        decode_start_st0(inst);
        break;
    case kMethodLh4:
    case kMethodLh5:
        decode_start_st1(inst);
        break;
    case kMethodLzs:
        decode_start_lzs(inst);
        break;
    case kMethodLz5:
        decode_start_lz5(inst);
        break;
    default:
        inst->damaged = 1;
        break;
    }
}

// Decodes the member in hdr from the input's position into `output`.  The
// outcome is errorFlag: 1 when the host stopped the member, the output
// took fewer bytes than offered, the packed data was refused as damaged or
// a packed byte could not be read.
void decode(LzhInstance* inst)
{
    inst->packedLeft = PackedDataSize(&inst->hdr);
    set_dicbit(inst);
    inst->dictSize = static_cast<uint16_t>(1u << inst->dictBits);
    memset(inst->window, kSpace, inst->dictSize);
    inst->damaged = 0;
    inst->readFault = 0;
    reset_table_codes(inst);
    decode_start(inst);

    inst->decodedCount = 0;
    inst->windowPos = 0;
    uint32_t written = 0;
    if (inst->damaged == 0 && !decode_codes(inst, &written))
        return;

    if (inst->windowPos != 0) {
        inst->curPos = VwBlockTell(inst->input);
        if (!WriteOutput(inst, inst->window, inst->windowPos)) {
            inst->errorFlag = 1;
            return;
        }
    }
    ReportDone(inst);
    if (inst->damaged != 0 || inst->readFault != 0)
        inst->errorFlag = 1;
}
