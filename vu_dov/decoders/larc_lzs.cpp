// Placeholder for the -lzs- decoder: it yields no data yet.
#include "method_routines.h"

void decode_start_lzs(LzhInstance* inst) { inst->damaged = 1; }
uint16_t decode_c_lzs(LzhInstance* inst) { inst->damaged = 1; return 0; }
uint16_t decode_p_lzs(LzhInstance* /*inst*/) { return 0; }
