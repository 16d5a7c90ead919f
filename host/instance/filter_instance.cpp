#include "filter_instance.h"

namespace host {

FilterInstance::FilterInstance(Filter& f) : filter(f)
{
    inst = filter.allocProc();
    if (inst == nullptr)
        return;
    // The word VwLocalUp stores is the host's own; nothing here reads it.
    uint32_t local = 0;
    filter.localUp(0, &local, inst);
}

FilterInstance::~FilterInstance()
{
    Close();
    if (inst != nullptr)
        filter.freeProc(inst);
}

void FilterInstance::Install(uint32_t id, void* routine)
{
    filter.setSoRtn(id, routine, inst);
}

void FilterInstance::SetUser(uint32_t word1, uint32_t word2)
{
    filter.setUser(word1, word2, inst);
}

int32_t FilterInstance::Open(VwStream* archive, uint32_t filterId, const char* fileName)
{
    input = archive;
    if (inst == nullptr)
        return openResult = kNoInstance;
    openResult = filter.streamOpen(archive, filterId, fileName, &openInfo, inst);
    // A refused filter id leaves nothing allocated, a failed allocation
    // releases what it got; both other outcomes leave the buffers.
    holdsBuffers |= openResult == ZE_OPEN_OK || openResult == ZE_OPEN_NO_ARCHIVE;
    if (openResult == ZE_OPEN_OK)
        filter.streamSection(archive, inst);
    return openResult;
}

int32_t FilterInstance::Read()
{
    return filter.streamRead(input, inst);
}

ExtractResult FilterInstance::Extract(uint32_t row, VwStream* output, VwProgressFn progress, uint32_t progressUser)
{
    VwExtractRequest request{};
    request.output = output;
    request.memberIndex = row;
    ExtractResult r;
    r.returned = filter.doSpecial(input, &request, progress, progressUser, &r.resultWord, 0, inst);
    return r;
}

void FilterInstance::Close()
{
    if (holdsBuffers)
        filter.streamClose(input, inst);
    holdsBuffers = false;
}

}  // namespace host
