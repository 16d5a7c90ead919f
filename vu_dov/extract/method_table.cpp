// The method table, and the window loop of each compressed method family
// built over the codes type its decoder file exports.  Each start routine
// takes the parts it works on; the table's entries hand them over.
#include "method_table.h"

#include "../decoders/adaptive_lh1_lh2.h"
#include "../decoders/lh3.h"
#include "../decoders/lh4_to_lh7.h"
#include "../decoders/lz5.h"
#include "../decoders/lzs.h"
#include "window_loop.h"

namespace {

enum {
    kLengthOffset = 253,      // code 256 is a match of 3 bytes
    kLengthOffsetLzs = 254,   // -lzs-: of 2 bytes
};

void StartFix(const DecoderParts& parts, uint8_t*, uint16_t)
{
    decode_start_fix(parts.bits, parts.link, parts.tables, parts.model);
}

void StartDyn(const DecoderParts& parts, uint8_t*, uint16_t dictBits)
{
    decode_start_dyn(parts.bits, parts.link, parts.model, dictBits);
}

void StartSt0(const DecoderParts& parts, uint8_t*, uint16_t)
{
    decode_start_st0(parts.bits, parts.link, parts.tables);
}

void StartSt1(const DecoderParts& parts, uint8_t*, uint16_t dictBits)
{
    decode_start_st1(parts.bits, parts.link, parts.tables, dictBits);
}

void StartLzs(const DecoderParts& parts, uint8_t*, uint16_t)
{
    decode_start_lzs(parts.bits, parts.link);
}

void StartLz5(const DecoderParts& parts, uint8_t* window, uint16_t)
{
    decode_start_lz5(parts.bits, parts.link, parts.larc, window);
}

}  // namespace

const MethodRecord kMethodTable[kMethodCount] = {
    {true, 0, nullptr, nullptr},                                 // -lh0-
    {false, kLengthOffset, StartFix, RunWindow<Lh1Codes>},     // -lh1-
    {false, kLengthOffset, StartDyn, RunWindow<Lh2Codes>},     // -lh2-
    {false, kLengthOffset, StartSt0, RunWindow<Lh3Codes>},     // -lh3-
    {false, kLengthOffset, StartSt1, RunWindow<Lh4To7Codes>},  // -lh4-
    {false, kLengthOffset, StartSt1, RunWindow<Lh4To7Codes>},  // -lh5-
    {false, kLengthOffsetLzs, StartLzs, RunWindow<LzsCodes>},  // -lzs-
    {false, kLengthOffset, StartLz5, RunWindow<Lz5Codes>},     // -lz5-
    {true, 0, nullptr, nullptr},                                 // -lz4-
    {false, 0, nullptr, nullptr},                                // the empty slot
    {false, kLengthOffset, StartSt1, RunWindow<Lh4To7Codes>},  // -lh6-
    {false, kLengthOffset, StartSt1, RunWindow<Lh4To7Codes>},  // -lh7-
    {false, kLengthOffset, StartSt1, RunWindow<LhxCodes>},     // -lhx-
};
