/*
 * Serves a host stream from memory, bending results as the scripted faults ask. Each callback but
 * Close recovers its MemStream from the VwStream pointer and numbers the call before testing
 * faults, so failed calls count too. Reads, seeks and tells share one position; writes append to a
 * separate buffer and leave it alone.
 */
#include "mem_stream.h"

#include <string.h>

#include <algorithm>

namespace host {
namespace {

MemStream* Self(VwStream* s)
{
    // Valid only because ops is the first member of MemStream.
    return reinterpret_cast<MemStream*>(s);
}

int32_t Close(VwStream*)
{
    return 0;
}

int32_t Read(VwStream* s, void* dst, uint32_t count, uint32_t* delivered)
{
    MemStream& m = *Self(s);
    int call = m.reads++;
    if (m.keepReadSizes)
        m.readSizes.push_back(count);
    if (call == m.faults.failReadAtCall || m.pos >= m.faults.failReadsFrom) {
        *delivered = 0;
        return -1;
    }
    uint32_t end = m.size();
    // A seek may leave pos past the end; testing first keeps end - pos from wrapping.
    uint32_t n = m.pos < end ? std::min(count, end - m.pos) : 0;
    if (m.pos >= m.faults.shortFrom) {
        n = std::min(n, m.faults.maxDelivered);
        // Rounds up, so a request for 5 delivers at most 3 and a request for 1 still progresses.
        if (m.faults.deliverHalf)
            n = std::min(n, count - count / 2);
    }
    if (n != 0)
        memcpy(dst, m.data.data() + m.pos, n);
    m.pos += n;
    m.bytesDelivered += n;
    *delivered = n + m.faults.deliveredBias;
    return 0;
}

int32_t Write(VwStream* s, const void* src, uint32_t count, uint32_t* accepted)
{
    MemStream& m = *Self(s);
    int call = m.writes++;
    m.writeSizes.push_back(count);
    uint32_t take = count;
    if (call == m.faults.shortWriteAtCall || m.faults.shortWrites)
        take = std::min(count, m.faults.writeAccepts);
    // The hook may change take, which must not exceed the count bytes at src.
    if (m.onWrite)
        m.onWrite(m, count, take);
    const uint8_t* bytes = static_cast<const uint8_t*>(src);
    m.written.insert(m.written.end(), bytes, bytes + take);
    *accepted = take;
    return take == count && call != m.faults.failWriteAtCall ? 0 : -1;
}

int32_t Seek(VwStream* s, uint32_t mode, int32_t offset)
{
    MemStream& m = *Self(s);
    int call = m.seeks++;
    if (call == m.faults.failSeekAtCall || m.faults.failSeeks)
        return -1;
    int64_t base = mode == 1 ? m.pos : 0;
    // Only mode 1 takes a signed offset; otherwise -1 means 4294967295.
    int64_t target = base + (mode == 1 ? offset : static_cast<int64_t>(static_cast<uint32_t>(offset)));
    if (target < 0)
        return -1;
    m.pos = static_cast<uint32_t>(std::min<int64_t>(target, UINT32_MAX));
    return 0;
}

int32_t Tell(VwStream* s, uint32_t* pos)
{
    MemStream& m = *Self(s);
    int call = m.tells++;
    if (call == m.faults.failTellAtCall || m.faults.failTells)
        return -1;
    *pos = m.pos;
    return 0;
}

}  // namespace

MemStream::MemStream() : ops{Close, Read, Write, Seek, Tell} {}

MemStream::MemStream(std::vector<uint8_t> bytes) : ops{Close, Read, Write, Seek, Tell}, data(std::move(bytes)) {}

uint32_t MemStream::size() const
{
    return std::min<uint32_t>(static_cast<uint32_t>(data.size()), faults.endAt);
}

}  // namespace host
