// The method table, and the window loop of each compressed method family
// built over the codes type its decoder file exports.
#include "method_table.h"

#include "../decoders/lzh_init.h"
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

}  // namespace

static_assert(kMethodEmptySlot + 1 == kMethodSlots, "LzhInit's slots come first");

const MethodRecord kMethodTable[kMethodCount] = {
    {"-lh0-", true, 0, 0, nullptr, nullptr},
    {"-lh1-", false, 12, kLengthOffset, decode_start_fix, run_window<Lh1Codes>},
    {"-lh2-", false, 13, kLengthOffset, decode_start_dyn, run_window<Lh2Codes>},
    {"-lh3-", false, 13, kLengthOffset, decode_start_st0, run_window<Lh3Codes>},
    {"-lh4-", false, 12, kLengthOffset, decode_start_st1, run_window<Lh4To7Codes>},
    {"-lh5-", false, 13, kLengthOffset, decode_start_st1, run_window<Lh4To7Codes>},
    {"-lzs-", false, 11, kLengthOffsetLzs, decode_start_lzs, run_window<LzsCodes>},
    {"-lz5-", false, 12, kLengthOffset, decode_start_lz5, run_window<Lz5Codes>},
    {"-lz4-", true, 0, 0, nullptr, nullptr},
    {{0, 0, 0, 0, 0}, false, 0, 0, nullptr, nullptr},
    {"-lh6-", false, 15, kLengthOffset, decode_start_st1, run_window<Lh4To7Codes>},
    {"-lh7-", false, 16, kLengthOffset, decode_start_st1, run_window<Lh4To7Codes>},
    {"-lhx-", false, 19, kLengthOffset, decode_start_st1, run_window<LhxCodes>},
};
