// The packed bit stream of a member, most significant bit first, taken one
// byte per host read and never beyond `packedLeft`; past it, zero bits.
#ifndef VU_DOV_DECODERS_BIT_READER_H
#define VU_DOV_DECODERS_BIT_READER_H

#include <stdint.h>

#include "../interface/instance.h"

void init_getbits(LzhInstance* inst);
void fillbuf(uint8_t n, LzhInstance* inst);
uint16_t getbits(uint8_t n, LzhInstance* inst);

#endif
