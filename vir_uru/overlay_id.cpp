// VwOverlayId: the filter ids this filter answers to, with the kind and
// the name of each archive format.  44 bytes per entry.
#include <stdint.h>

struct __attribute__((packed)) OverlayIdEntry {
    uint16_t filterId;
    uint8_t kind;
    char formatName[41];
};

static_assert(sizeof(OverlayIdEntry) == 44, "an overlay entry is 44 bytes");

extern "C" __attribute__((visibility("default"))) const OverlayIdEntry VwOverlayId[2] = {
    {1813, 5, "LZH Compress"},
    {1814, 5, "Self-Extracting LZH"},
};
