// The filter-id table, filled at compile time from the format names.
#include "overlay_id.h"

namespace {

constexpr OverlayIdEntry Entry(uint16_t filterId, const char* name)
{
    OverlayIdEntry entry{filterId, kOverlayKindArchive, {}};
    for (int i = 0; name[i] != '\0'; ++i)
        entry.formatName[i] = name[i];
    return entry;
}

}  // namespace

VW_EXPORT constinit const OverlayIdEntry VwOverlayId[kOverlayEntryCount] = {
    Entry(ZE_FILTER_PLAIN, kPlainFormatName),
    Entry(ZE_FILTER_SFX, kSfxFormatName),
};
