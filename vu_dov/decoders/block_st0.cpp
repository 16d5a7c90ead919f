// Placeholder for the -lh3- and the fixed position code of -lh1- decoder: it yields no data yet.
#include "method_routines.h"

void decode_start_st0(LzhInstance* inst) { inst->damaged = 1; }
void decode_start_fix(LzhInstance* inst) { inst->damaged = 1; }
uint16_t decode_c_st0(LzhInstance* inst) { inst->damaged = 1; return 0; }
uint16_t decode_p_st0(LzhInstance* /*inst*/) { return 0; }
