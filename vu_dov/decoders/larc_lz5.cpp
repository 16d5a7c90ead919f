// Placeholder for the -lz5- decoder: it yields no data yet.
#include "method_routines.h"

void decode_start_lz5(LzhInstance* inst) { inst->damaged = 1; }
uint16_t decode_c_lz5(LzhInstance* inst) { inst->damaged = 1; return 0; }
uint16_t decode_p_lz5(LzhInstance* /*inst*/) { return 0; }
