/*
 * Drives a loaded filter over an archive held in memory and does as little as it can beside it.
 * The OpenArchive constructor installs the counting routines and the user words, then opens the
 * archive; ListAll reads until one of those routines sets a flag in `counts`, and Extract sends
 * one row into a SinkStream. The routines are plain functions, so they reach `counts` through the
 * first user word.
 */
#include "bench_host.h"

#include <string.h>

#include <algorithm>

namespace bench {
namespace {

int32_t SinkWrite(VwStream* s, const void* src, uint32_t count, uint32_t* accepted)
{
    // `ops` is the first member of SinkStream, so the stream's address is also that of the whole
    // sink.
    SinkStream& k = *reinterpret_cast<SinkStream*>(s);
    size_t room = k.capacity - k.used;
    // With 10 bytes of room and a count of 16, 10 are copied, `used` stops at `capacity` and 16
    // are still reported as accepted.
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

SinkStream::SinkStream(uint8_t* buffer, size_t length)
    : ops{host::NoClose, host::RefuseRead, SinkWrite, host::RefuseSeek, host::RefuseTell}, bytes(buffer), capacity(length)
{
}

OpenArchive::OpenArchive(host::Filter& f, const std::vector<uint8_t>& bytes)
    : FilterInstance(f), archive(bytes.data(), static_cast<uint32_t>(bytes.size()))
{
    Install(ZE_RTN_CHAR, reinterpret_cast<void*>(&CountChar));
    Install(ZE_RTN_VALUE, reinterpret_cast<void*>(&CountValue));
    Install(ZE_RTN_BREAK, reinterpret_cast<void*>(&CountBreak));
    Install(ZE_RTN_ABORT, reinterpret_cast<void*>(&NoteAbort));
    // The routines write to `counts` through this address, so the object must stay where it was
    // built.
    SetUser(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&counts)), 0);
    Open(archive.stream(), ZE_FILTER_PLAIN, "bench.lzh");
}

// Closed here, while the archive stream is still there.
OpenArchive::~OpenArchive()
{
    Close();
}

bool OpenArchive::ListAll()
{
    // Both flags are set from inside Read and are not cleared here: a second call after a full
    // listing returns true without reading, and an abort before the end gives false.
    while (!counts.ended && !counts.aborted)
        if (Read() != ZE_READ_OK)
            return false;
    return counts.ended;
}

uint16_t OpenArchive::Extract(uint32_t row, SinkStream& sink)
{
    return FilterInstance::Extract(row, sink.stream(), &NeverStop, 0).resultWord;
}

}  // namespace bench
