#include "session.h"

#include <utility>

namespace host {

int32_t ProgressScript::Routine(uint32_t user, uint32_t percent)
{
    ProgressScript* self = reinterpret_cast<ProgressScript*>(static_cast<uintptr_t>(user));
    int call = static_cast<int>(self->percents.size());
    self->percents.push_back(percent);
    if (self->answer)
        return self->answer(call, percent);
    return call == self->stopAtCall ? 1 : 0;
}

Session::Session(Filter& f, std::vector<uint8_t> bytes) : filter(f), archive(std::move(bytes))
{
    inst = filter.allocProc();
    uint32_t local = 0;
    filter.localUp(0, &local, inst);
    recorder.Install(filter, inst);
}

Session::~Session()
{
    if (inst != nullptr) {
        filter.streamClose(archive.stream(), inst);
        filter.freeProc(inst);
    }
}

int32_t Session::Open(uint16_t filterId)
{
    openResult = filter.streamOpen(archive.stream(), filterId, "archive.lzh", &openInfo, inst);
    if (openResult == 0)
        filter.streamSection(archive.stream(), inst);
    return openResult;
}

int32_t Session::ListAll(int maxCalls)
{
    int32_t result = 0;
    for (int i = 0; i < maxCalls; ++i) {
        result = filter.streamRead(archive.stream(), inst);
        if (result != 0)
            break;
        // The section has ended when the last break was RtnBreak(2, 0).
        const std::vector<RtnCall>& calls = recorder.calls;
        if (!calls.empty() && calls.back().id == ZE_RTN_BREAK && calls.back().args[0] == ZE_BREAK_END_OF_SECTION)
            break;
    }
    return result;
}

Extraction Session::Extract(uint32_t row, ProgressScript* progress, StreamFaults outFaults)
{
    ProgressScript local;
    ProgressScript* script = progress != nullptr ? progress : &local;
    MemStream out;
    out.faults = outFaults;
    VwExtractRequest request{};
    request.output = out.stream();
    request.memberIndex = row;
    Extraction x;
    x.returned = filter.doSpecial(archive.stream(), &request, &ProgressScript::Routine, script->User(),
                                  &x.resultWord, 0, inst);
    x.bytes = out.written;
    x.writeSizes = out.writeSizes;
    x.percents = script->percents;
    return x;
}

}  // namespace host
