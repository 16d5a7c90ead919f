// The sliding-window loop shared by the seven compressed methods, and the
// per-method dispatch.
#ifndef VU_DOV_EXTRACT_DECODE_H
#define VU_DOV_EXTRACT_DECODE_H

#include <stdint.h>

#include "../interface/instance.h"

void decode(LzhInstance* inst);

void set_dicbit(LzhInstance* inst);
void decode_start(LzhInstance* inst);

#endif
