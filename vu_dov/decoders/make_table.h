// Canonical Huffman lookup tables (2^T entries) with trees for longer codes
// in the instance's left/right arrays.
#ifndef VU_DOV_DECODERS_MAKE_TABLE_H
#define VU_DOV_DECODERS_MAKE_TABLE_H

#include <stdint.h>

#include "../interface/instance.h"

// Builds the table for `symbolCount` code lengths.  A length set that the
// builder cannot turn into a sound table is refused: nothing is written
// and inst->damaged is set.
void make_table(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                LzhInstance* inst);

#endif
