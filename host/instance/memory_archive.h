// An archive held in memory, served to the filter as a host stream: reads
// copy from memory, seeks and tells move a position, writes are refused.
// The benchmark serves archives this way, and lzhview's archive stream
// builds on its position, seek and tell; the tests use MemStream, which
// adds scripted faults.
#ifndef HOST_INSTANCE_MEMORY_ARCHIVE_H
#define HOST_INSTANCE_MEMORY_ARCHIVE_H

#include <stdint.h>

#include "zuzad_ero.h"

namespace host {

struct MemoryArchive {
    VwStream ops;   // first: the filter sees the record as a VwStream
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t pos = 0;

    MemoryArchive();
    MemoryArchive(const uint8_t* data, uint32_t length);
    VwStream* stream() { return &ops; }
};

// Operations for streams that do not offer them: they fail, and a refused
// read or write reports no byte.
int32_t NoClose(VwStream* self);
int32_t RefuseRead(VwStream* self, void* dst, uint32_t count, uint32_t* delivered);
int32_t RefuseWrite(VwStream* self, const void* src, uint32_t count, uint32_t* accepted);
int32_t RefuseSeek(VwStream* self, uint32_t mode, int32_t offset);
int32_t RefuseTell(VwStream* self, uint32_t* pos);

}  // namespace host

#endif
