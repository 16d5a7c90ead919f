// Placeholder for the -lh1- and -lh2- adaptive codes decoder: it yields no data yet.
#include "method_routines.h"

void decode_start_dyn(LzhInstance* inst) { inst->damaged = 1; }
uint16_t decode_c_dyn(LzhInstance* inst) { inst->damaged = 1; return 0; }
uint16_t decode_p_dyn(LzhInstance* /*inst*/) { return 0; }
