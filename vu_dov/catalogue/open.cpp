// Placeholder until opening is built.
#include "../interface/exports.h"

VW_EXPORT int32_t VwStreamOpen(HostStream* input, uint32_t /*filterId*/, const char* /*fileName*/,
                               uint32_t* /*openInfo*/, LzhInstance* inst)
{
    inst->input = input;
    inst->errorFlag = 0;
    return -7;
}
