// Placeholder until the extraction driver is built.
#include "../interface/exports.h"
#include "../interface/output_routines.h"

VW_EXPORT uint32_t VwDoSpecial(HostStream* /*input*/, const uint32_t* /*request*/,
                               ProgressFn /*progress*/, uint32_t /*progressUser*/,
                               uint16_t* /*result*/, uint32_t /*unused*/, LzhInstance* inst)
{
    return SoCall1(inst, kRtnAbort, 0);
}
