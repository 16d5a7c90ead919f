// The block header readers of -lh3- and the fixed position lengths that
// -lh3- and -lh1- take from LzhInit.
#ifndef VU_DOV_DECODERS_BLOCK_ST0_H
#define VU_DOV_DECODERS_BLOCK_ST0_H

#include <stdint.h>

#include "../interface/instance.h"

// The first `codeCount` lengths of the fixed position code of table 0
// (-lh1-) or 1 (-lh3-) in LzhInit.
void fixed_position_lengths(int32_t table, int32_t codeCount, uint8_t* lengths);
// posLen[0 ... posCodeCount - 1] from fixed table 0 (-lh1-) or 1 (-lh3-).
void ready_made(int32_t table, LzhInstance* inst);
// The 286 character/length lengths of a block header, then charTable.
void read_tree_c(LzhInstance* inst);
// The 128 position lengths of a block header (no table is built here).
void read_tree_p(LzhInstance* inst);

#endif
