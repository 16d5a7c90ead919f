// Opening an archive and finding the first header of a self-extracting
// file.
#ifndef VU_DOV_CATALOGUE_OPEN_H
#define VU_DOV_CATALOGUE_OPEN_H

#include <stdint.h>

#include "../interface/instance.h"

// Not a size but a verdict: 1 when a header lies in the first 4096 bytes of
// `input`, or, checked harder, further on up to 256 KiB (its offset, the size
// of the program before it, in sfxOffset), or 0.
int32_t GetSfxSize(LzhInstance* inst);

#endif
