// Adapters between the filter and the host's stream operations: they only
// turn the host's status into 0 or -1; callers decide what a failure means.
#include "host_stream.h"

int32_t VwBlockRead(VwStream* stream, void* buffer, uint16_t count, uint16_t* delivered)
{
    uint32_t got = 0;
    int32_t status = stream->read(stream, buffer, count, &got);
    const uint16_t low = static_cast<uint16_t>(got);
    // A host that claims more than it was asked for delivered no more.
    *delivered = low < count ? low : count;
    return HostFailed(status) ? -1 : 0;
}

int32_t VwBlockWrite(VwStream* stream, const void* buffer, uint32_t count, uint32_t* accepted)
{
    uint32_t took = 0;
    int32_t status = stream->write(stream, buffer, count, &took);
    // A host that claims more than it was offered took no more.
    *accepted = took < count ? took : count;
    return HostFailed(status) ? -1 : 0;
}

int32_t VwBlockSeek(VwStream* stream, int32_t offset, uint16_t mode)
{
    return HostFailed(stream->seek(stream, mode, offset)) ? -1 : 0;
}

uint32_t VwBlockTell(VwStream* stream)
{
    uint32_t pos = 0;
    if (HostFailed(stream->tell(stream, &pos)))
        return 0xFFFFFFFFu;
    return pos;
}
