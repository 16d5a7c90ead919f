// Opening an archive and finding the first header of a self-extracting
// file.
#ifndef VU_DOV_CATALOGUE_OPEN_H
#define VU_DOV_CATALOGUE_OPEN_H

#include <stdint.h>

#include "../interface/instance.h"

// Searches the first 4096 bytes of `input` for a header, then, checking
// candidates harder, the file up to 256 KiB: 1 with sfxOffset set, or 0.
int32_t GetSfxSize(LzhInstance* inst);

#endif
