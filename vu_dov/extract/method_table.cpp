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

void start_fix(const DecoderParts& parts, uint8_t*, uint16_t)
{
    decode_start_fix(parts.bits, parts.link, parts.tables, parts.model);
}

void start_dyn(const DecoderParts& parts, uint8_t*, uint16_t dictBits)
{
    decode_start_dyn(parts.bits, parts.link, parts.model, dictBits);
}

void start_st0(const DecoderParts& parts, uint8_t*, uint16_t)
{
    decode_start_st0(parts.bits, parts.link, parts.tables);
}

void start_st1(const DecoderParts& parts, uint8_t*, uint16_t dictBits)
{
    decode_start_st1(parts.bits, parts.link, parts.tables, dictBits);
}

void start_lzs(const DecoderParts& parts, uint8_t*, uint16_t)
{
    decode_start_lzs(parts.bits, parts.link);
}

void start_lz5(const DecoderParts& parts, uint8_t* window, uint16_t)
{
    decode_start_lz5(parts.bits, parts.link, parts.larc, window);
}

}  // namespace

const MethodRecord kMethodTable[kMethodCount] = {
    {true, 0, nullptr, nullptr},                                 // -lh0-
    {false, kLengthOffset, start_fix, run_window<Lh1Codes>},     // -lh1-
    {false, kLengthOffset, start_dyn, run_window<Lh2Codes>},     // -lh2-
    {false, kLengthOffset, start_st0, run_window<Lh3Codes>},     // -lh3-
    {false, kLengthOffset, start_st1, run_window<Lh4To7Codes>},  // -lh4-
    {false, kLengthOffset, start_st1, run_window<Lh4To7Codes>},  // -lh5-
    {false, kLengthOffsetLzs, start_lzs, run_window<LzsCodes>},  // -lzs-
    {false, kLengthOffset, start_lz5, run_window<Lz5Codes>},     // -lz5-
    {true, 0, nullptr, nullptr},                                 // -lz4-
    {false, 0, nullptr, nullptr},                                // the empty slot
    {false, kLengthOffset, start_st1, run_window<Lh4To7Codes>},  // -lh6-
    {false, kLengthOffset, start_st1, run_window<Lh4To7Codes>},  // -lh7-
    {false, kLengthOffset, start_st1, run_window<LhxCodes>},     // -lhx-
};
