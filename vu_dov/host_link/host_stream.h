// Host streams: records owned by the host that begin with five operation
// slots.  The filter passes the record itself as the first argument of
// each operation and never opens a file of its own.
#ifndef VU_DOV_HOST_LINK_HOST_STREAM_H
#define VU_DOV_HOST_LINK_HOST_STREAM_H

#include <stddef.h>
#include <stdint.h>

#include "../../include/zuzad_ero.h"

// The operation slots, in the order hosts lay them out.
static_assert(offsetof(VwStream, close) == 0 && offsetof(VwStream, read) == 4 &&
                  offsetof(VwStream, write) == 8 && offsetof(VwStream, seek) == 12 &&
                  offsetof(VwStream, tell) == 16 && sizeof(VwStream) == 20,
              "a host stream begins with close, read, write, seek, tell");

// Modes of the seek operation.
enum { kSeekFromStart = 0, kSeekFromCurrent = 1 };

// Whether a host operation's status says it failed: any value but 0.
// Every adapter reads its operation's status by this one test.
inline bool HostFailed(int32_t status)
{
    return status != 0;
}

// Reads up to `count` bytes; the low 16 bits of the host's delivered count
// land in *delivered whatever the status, and a host that claims more than
// it was asked for is taken to have delivered `count`.  0, or -1 when the
// host failed.
int32_t VwBlockRead(VwStream* stream, void* buffer, uint16_t count, uint16_t* delivered);

// Writes `count` bytes; the host's accepted count lands in *accepted, cut
// to `count` when it claims more.  0, or -1 when the host failed, whatever
// count it reports: a failed write is never taken as done.
int32_t VwBlockWrite(VwStream* stream, const void* buffer, uint32_t count, uint32_t* accepted);

// 0, or -1 when the host failed.
int32_t VwBlockSeek(VwStream* stream, int32_t offset, uint16_t mode);

// The position, or 0xFFFFFFFF when the host failed.
uint32_t VwBlockTell(VwStream* stream);

#endif
