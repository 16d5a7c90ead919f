// Host streams: records owned by the host that begin with five operation
// slots.  The filter passes the record itself as the first argument of
// each operation and never opens a file of its own.
#ifndef VU_DOV_INTERFACE_HOST_STREAM_H
#define VU_DOV_INTERFACE_HOST_STREAM_H

#include <stdint.h>

struct HostStream;

struct HostStream {
    int32_t (*close)(HostStream* self);
    int32_t (*read)(HostStream* self, void* dst, uint32_t count, uint32_t* delivered);
    int32_t (*write)(HostStream* self, const void* src, uint32_t count, uint32_t* accepted);
    int32_t (*seek)(HostStream* self, uint32_t mode, int32_t offset);
    int32_t (*tell)(HostStream* self, uint32_t* pos);
};

enum { kSeekFromStart = 0, kSeekFromCurrent = 1 };

// Reads up to `count` bytes; the low 16 bits of the host's delivered count
// land in *delivered whatever the status.  0, or -1 when the host failed.
int32_t VwBlockRead(HostStream* stream, void* buffer, uint16_t count, uint16_t* delivered);

// 0, or -1 when the host failed.
int32_t VwBlockSeek(HostStream* stream, int32_t offset, uint16_t mode);

// The position, or 0xFFFFFFFF when the host failed.
uint32_t VwBlockTell(HostStream* stream);

#endif
