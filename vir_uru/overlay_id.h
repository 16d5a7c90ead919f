// VwOverlayId: the filter-id table, one 44-byte entry per archive kind the
// filter accepts (filter id, kind, format name), and the format names,
// which VwStreamOpen also writes into the host's open-info record.
#ifndef VIR_URU_OVERLAY_ID_H
#define VIR_URU_OVERLAY_ID_H

#include <stddef.h>
#include <stdint.h>

#include "../include/zuzad_ero.h"
#include "../vu_dov/host_link/host_link.h"

enum {
    kOverlayEntryCount = 2,
    kOverlayKindArchive = 5,       // the kind of both entries
    kOverlayNameBytes = 41,        // NUL-padded
    kFormatNameMaxBytes = 20,      // with the NUL: what the open-info record takes
};

inline constexpr char kPlainFormatName[] = "LZH Compress";           // filter 1813
inline constexpr char kSfxFormatName[] = "Self-Extracting LZH";      // filter 1814

static_assert(sizeof kPlainFormatName <= kFormatNameMaxBytes && sizeof kSfxFormatName <= kFormatNameMaxBytes,
              "a format name fits the open-info record");

struct __attribute__((packed)) OverlayIdEntry {
    uint16_t filterId;
    uint8_t kind;
    char formatName[kOverlayNameBytes];
};

static_assert(offsetof(OverlayIdEntry, kind) == 2 && offsetof(OverlayIdEntry, formatName) == 3 &&
                  sizeof(OverlayIdEntry) == 44,
              "an overlay entry is 44 bytes: id, kind, name");

VW_EXPORT const OverlayIdEntry VwOverlayId[kOverlayEntryCount];

#endif
