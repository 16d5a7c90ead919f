// The host link: what the host handed the filter for one open archive —
// its streams, its routines and user words — and the I/O buffer that the
// archive is read through.
#ifndef VU_DOV_HOST_LINK_HOST_LINK_H
#define VU_DOV_HOST_LINK_HOST_LINK_H

#include <stdint.h>

#include "host_stream.h"

// What the library exports: C linkage, default visibility (everything
// else is hidden).
#define VW_EXPORT extern "C" __attribute__((visibility("default")))

// Host progress routine: (progressUser, percent) -> nonzero (16-bit) asks
// to stop.
typedef VwProgressFn ProgressFn;

// Any host output routine; cast to its real signature when called.
typedef uint32_t (*SoRtn)(void);

enum { kSoRoutineCount = ZE_RTN_COUNT };

// Bytes of the I/O buffer: a header, a run of packed bytes or a chunk of a
// stored copy.
enum { kIoBufferSize = 8192 };

struct HostLink {
    ProgressFn progressFn;
    uint32_t progressUser;

    void* ioBufferHandle;
    uint8_t* ioBuffer;
    uint32_t curPos;           // cached position of `input`
    VwStream* output;
    uint32_t openInfoWord;
    VwStream* input;

    // Host output routines, in slot order (see output_routines.cpp).
    SoRtn soRtn[kSoRoutineCount];
    uint32_t userWord1;
    uint32_t userWord2;
};

#endif
