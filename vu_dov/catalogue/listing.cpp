// Placeholder until the listing is built.
#include "../interface/exports.h"

VW_EXPORT int32_t VwStreamRead(HostStream* /*stream*/, LzhInstance* /*inst*/)
{
    return 1;
}
