// -lzs- (LArc): flags, literals and matches in the bit stream over a
// 2048-byte window that starts as spaces.
//
//   1 bit    1: a literal follows, 0: a match
//   8 bits   literal byte
//   11 bits  match: absolute ring position P (0-2047), then
//   4 bits   L, a match of L + 2 bytes (2-17)
//
// The format numbers its ring 17 bytes ahead of the window, so a match
// reads from window index (P + 17) AND 0x7FF.
#include "bit_reader.h"
#include "method_routines.h"

void decode_start_lzs(LzhInstance* inst)
{
    init_getbits(inst);
}

// A literal 0-255, or 256 + L after keeping P for the position routine
// (the loop's length offset of 254 makes it L + 2 bytes).
uint16_t decode_c_lzs(LzhInstance* inst)
{
    if (getbits(1, inst))
        return getbits(8, inst);
    inst->lzMatchPos = getbits(11, inst);
    return static_cast<uint16_t>(256 + getbits(4, inst));
}

// The distance that makes the loop copy from (P + 17) AND 0x7FF.
uint16_t decode_p_lzs(LzhInstance* inst)
{
    return static_cast<uint16_t>((inst->windowPos - inst->lzMatchPos - 18) & 0x7FF);
}
