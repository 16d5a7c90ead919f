// The code descriptions of a -lh4-/-lh5- block header (the routines of the
// method itself are in method_routines.h).
#ifndef VU_DOV_DECODERS_BLOCK_ST1_H
#define VU_DOV_DECODERS_BLOCK_ST1_H

#include <stdint.h>

#include "../interface/instance.h"

// Form A into posLen/posTable: the code-length code (19, 5, 3) or the
// position code (14, 4, -1 for no zero run).
void read_pt_len(int16_t symbolCount, uint8_t countBits, int16_t zeroRunAt, LzhInstance* inst);

// Form B into charLen/charTable: the 510 character/length code lengths,
// coded with the code-length code in posTable.
void read_c_len(LzhInstance* inst);

#endif
