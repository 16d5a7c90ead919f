/*
 * Drives one in-memory archive through the filter and gathers the results. The constructor
 * installs the recorder before anything is opened, so ListAll can watch the recorded calls for the
 * end of the section. Extract writes into a fresh stream and copies out what it and the progress
 * script saw.
 */
#include "session.h"

#include <utility>

namespace host {

int32_t ProgressScript::Routine(uint32_t user, uint32_t percent)
{
    ProgressScript* self = reinterpret_cast<ProgressScript*>(static_cast<uintptr_t>(user));
    // The size before the push is the 0-based call number.
    int call = static_cast<int>(self->percents.size());
    self->percents.push_back(percent);
    if (self->answer)
        return self->answer(call, percent);
    return call == self->stopAtCall ? 1 : 0;
}

Session::Session(Filter& f, std::vector<uint8_t> bytes) : FilterInstance(f), archive(std::move(bytes))
{
    recorder.Install(filter, inst);
}

// Closed here, while the archive stream is still there.
Session::~Session()
{
    // Members are destroyed before the base class, so a close left to FilterInstance would come
    // too late.
    Close();
}

int32_t Session::Open(uint32_t filterId)
{
    return FilterInstance::Open(archive.stream(), filterId, "archive.lzh");
}

int32_t Session::ListAll(int maxCalls)
{
    int32_t result = 0;
    for (int i = 0; i < maxCalls; ++i) {
        result = Read();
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
    // A script passed in again keeps its earlier percentages, and its call numbers continue from
    // them.
    ProgressScript* script = progress != nullptr ? progress : &local;
    MemStream out;
    out.faults = outFaults;
    ExtractResult r = FilterInstance::Extract(row, out.stream(), &ProgressScript::Routine, script->User());
    Extraction x;
    x.resultWord = r.resultWord;
    x.returned = r.returned;
    x.bytes = out.written;
    x.writeSizes = out.writeSizes;
    x.percents = script->percents;
    x.fault = LastMemberFault(inst);
    return x;
}

}  // namespace host
