#include "lzs.h"

void decode_start_lzs(LzhInstance* inst)
{
    init_getbits(inst);
}
