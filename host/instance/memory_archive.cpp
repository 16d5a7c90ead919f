#include "memory_archive.h"

#include <string.h>

#include <algorithm>

namespace host {
namespace {

MemoryArchive* ArchiveOf(VwStream* s)
{
    return reinterpret_cast<MemoryArchive*>(s);
}

__attribute__((noinline)) int32_t ReadSpan(MemoryArchive& a, void* dst, uint32_t count, uint32_t* delivered)
{
    uint32_t n = a.pos < a.size ? std::min(count, a.size - a.pos) : 0;
    if (n != 0)
        memcpy(dst, a.bytes + a.pos, n);
    a.pos += n;
    *delivered = n;
    return 0;
}

// At the end of the archive a read delivers nothing with status 0, as a
// file does.  One-byte reads, one per packed byte of a member, take the
// short way, written so that it needs no more than the scratch registers.
int32_t ArchiveRead(VwStream* s, void* dst, uint32_t count, uint32_t* delivered)
{
    MemoryArchive& a = *ArchiveOf(s);
    const uint32_t pos = a.pos;
    if (__builtin_expect(count == 1 && pos < a.size, 1)) {
        const uint8_t byte = a.bytes[pos];
        a.pos = pos + 1;
        *static_cast<uint8_t*>(dst) = byte;
        *delivered = 1;
        return 0;
    }
    return ReadSpan(a, dst, count, delivered);
}

// Mode 0 from the start, 1 from the current position.  Positions past the
// end are allowed (reads there deliver nothing); before the start, refused.
int32_t ArchiveSeek(VwStream* s, uint32_t mode, int32_t offset)
{
    MemoryArchive& a = *ArchiveOf(s);
    int64_t target;
    if ((mode & 0xFFFF) == 0)
        target = static_cast<uint32_t>(offset);
    else if ((mode & 0xFFFF) == 1)
        target = static_cast<int64_t>(a.pos) + offset;
    else
        return -1;
    if (target < 0 || target > UINT32_MAX)
        return -1;
    a.pos = static_cast<uint32_t>(target);
    return 0;
}

int32_t ArchiveTell(VwStream* s, uint32_t* pos)
{
    *pos = ArchiveOf(s)->pos;
    return 0;
}

}  // namespace

MemoryArchive::MemoryArchive() : ops{NoClose, ArchiveRead, RefuseWrite, ArchiveSeek, ArchiveTell} {}

MemoryArchive::MemoryArchive(const uint8_t* data, uint32_t length)
    : ops{NoClose, ArchiveRead, RefuseWrite, ArchiveSeek, ArchiveTell}, bytes(data), size(length)
{
}

int32_t NoClose(VwStream*)
{
    return 0;
}

int32_t RefuseRead(VwStream*, void*, uint32_t, uint32_t* delivered)
{
    *delivered = 0;
    return -1;
}

int32_t RefuseWrite(VwStream*, const void*, uint32_t, uint32_t* accepted)
{
    *accepted = 0;
    return -1;
}

int32_t RefuseSeek(VwStream*, uint32_t, int32_t)
{
    return -1;
}

int32_t RefuseTell(VwStream*, uint32_t*)
{
    return -1;
}

}  // namespace host
