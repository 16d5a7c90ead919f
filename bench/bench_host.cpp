#include "bench_host.h"

#include <string.h>

#include <algorithm>

namespace bench {
namespace {

int32_t NoClose(VwStream*)
{
    return 0;
}

ArchiveStream* ArchiveOf(VwStream* s)
{
    return reinterpret_cast<ArchiveStream*>(s);
}

__attribute__((noinline)) int32_t ReadSpan(ArchiveStream& a, void* dst, uint32_t count, uint32_t* delivered)
{
    uint32_t n = a.pos < a.size ? std::min(count, a.size - a.pos) : 0;
    if (n != 0)
        memcpy(dst, a.bytes + a.pos, n);
    a.pos += n;
    *delivered = n;
    return 0;
}

// One-byte reads, which the decoders make for every packed byte, take the
// short way.
int32_t ArchiveRead(VwStream* s, void* dst, uint32_t count, uint32_t* delivered)
{
    ArchiveStream& a = *ArchiveOf(s);
    if (count == 1 && a.pos < a.size) {
        *static_cast<uint8_t*>(dst) = a.bytes[a.pos++];
        *delivered = 1;
        return 0;
    }
    return ReadSpan(a, dst, count, delivered);
}

int32_t RefuseWrite(VwStream*, const void*, uint32_t, uint32_t* accepted)
{
    *accepted = 0;
    return -1;
}

int32_t ArchiveSeek(VwStream* s, uint32_t mode, int32_t offset)
{
    ArchiveStream& a = *ArchiveOf(s);
    int64_t target = (mode & 0xFFFF) == 1 ? static_cast<int64_t>(a.pos) + offset : static_cast<uint32_t>(offset);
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

int32_t RefuseRead(VwStream*, void*, uint32_t, uint32_t* delivered)
{
    *delivered = 0;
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

int32_t SinkWrite(VwStream* s, const void* src, uint32_t count, uint32_t* accepted)
{
    SinkStream& k = *reinterpret_cast<SinkStream*>(s);
    size_t room = k.capacity - k.used;
    memcpy(k.bytes + k.used, src, std::min<size_t>(count, room));
    k.used += std::min<size_t>(count, room);
    k.writes++;
    *accepted = count;
    return 0;
}

int32_t NeverStop(uint32_t, uint32_t)
{
    return 0;
}

ListingCounts* CountsOf(uint32_t user1)
{
    return reinterpret_cast<ListingCounts*>(static_cast<uintptr_t>(user1));
}

// Output routines: (own arguments..., user word 1, user word 2).
uint32_t CountChar(uint32_t, uint32_t user1, uint32_t)
{
    CountsOf(user1)->characters++;
    return 0;
}

uint32_t CountValue(uint32_t, uint32_t user1, uint32_t)
{
    CountsOf(user1)->values++;
    return 0;
}

uint32_t CountBreak(uint32_t kind, uint32_t, uint32_t user1, uint32_t)
{
    ListingCounts* c = CountsOf(user1);
    if (kind == ZE_BREAK_ROW)
        c->rows++;
    else if (kind == ZE_BREAK_END_OF_SECTION)
        c->ended = true;
    return 0;
}

uint32_t NoteAbort(uint32_t, uint32_t user1, uint32_t)
{
    CountsOf(user1)->aborted = true;
    return 0;
}

}  // namespace

ArchiveStream::ArchiveStream(const uint8_t* data, uint32_t length)
    : ops{NoClose, ArchiveRead, RefuseWrite, ArchiveSeek, ArchiveTell}, bytes(data), size(length)
{
}

SinkStream::SinkStream(uint8_t* buffer, size_t length)
    : ops{NoClose, RefuseRead, SinkWrite, RefuseSeek, RefuseTell}, bytes(buffer), capacity(length)
{
}

OpenArchive::OpenArchive(host::Filter& f, const std::vector<uint8_t>& bytes)
    : filter(f), archive(bytes.data(), static_cast<uint32_t>(bytes.size()))
{
    inst = filter.allocProc();
    uint32_t local = 0;
    filter.localUp(0, &local, inst);
    filter.setSoRtn(ZE_RTN_CHAR, reinterpret_cast<void*>(&CountChar), inst);
    filter.setSoRtn(ZE_RTN_VALUE, reinterpret_cast<void*>(&CountValue), inst);
    filter.setSoRtn(ZE_RTN_BREAK, reinterpret_cast<void*>(&CountBreak), inst);
    filter.setSoRtn(ZE_RTN_ABORT, reinterpret_cast<void*>(&NoteAbort), inst);
    filter.setUser(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&counts)), 0, inst);
    openResult = filter.streamOpen(archive.stream(), ZE_FILTER_PLAIN, "bench.lzh", &openInfo, inst);
    if (openResult == ZE_OPEN_OK)
        filter.streamSection(archive.stream(), inst);
}

OpenArchive::~OpenArchive()
{
    if (openResult == ZE_OPEN_OK)
        filter.streamClose(archive.stream(), inst);
    filter.freeProc(inst);
}

bool OpenArchive::ListAll()
{
    while (!counts.ended && !counts.aborted)
        if (filter.streamRead(archive.stream(), inst) != ZE_READ_OK)
            return false;
    return counts.ended;
}

uint16_t OpenArchive::Extract(uint32_t row, SinkStream& sink)
{
    VwExtractRequest request{};
    request.output = sink.stream();
    request.memberIndex = row;
    uint16_t result = 0xFFFF;
    filter.doSpecial(archive.stream(), &request, &NeverStop, 0, &result, 0, inst);
    return result;
}

}  // namespace bench
