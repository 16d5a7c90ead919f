// One archive opened through the filter the way a host drives it: a
// FilterInstance on an in-memory archive with a Recorder for every output
// routine.  Tests use it for the common path and reach for Filter,
// MemStream and Recorder directly where a case needs a different order.
#ifndef HOST_HARNESS_SESSION_H
#define HOST_HARNESS_SESSION_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "instance/filter_instance.h"
#include "instance_probe.h"
#include "mem_stream.h"
#include "recorder.h"

namespace host {

// A progress routine that records every percentage and answers "stop" at
// the chosen call (0-based), or as a function decides.
struct ProgressScript {
    std::vector<uint32_t> percents;
    int stopAtCall = -1;
    std::function<int32_t(int call, uint32_t percent)> answer;

    static int32_t Routine(uint32_t user, uint32_t percent);
    uint32_t User() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }
};

struct Extraction {
    uint16_t resultWord = 0xFFFF;
    uint32_t returned = 0;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> writeSizes;
    std::vector<uint32_t> percents;
    // Why the member failed, as the record holds it (kFaultNone when it
    // came out whole): the tests' look behind the result word.
    MemberFault fault = kFaultNone;
};

struct Session : FilterInstance {
    MemStream archive;
    Recorder recorder;

    Session(Filter& f, std::vector<uint8_t> bytes);
    ~Session();

    // FilterInstance::Open of the archive; the filter id travels as the
    // full word, so a case can set its high half.
    int32_t Open(uint32_t filterId = ZE_FILTER_PLAIN);
    // VwStreamRead until the end of the section (or a failure); the result
    // of the last call.  Stops after `maxCalls` calls.
    int32_t ListAll(int maxCalls = 1 << 20);
    std::vector<Row> Rows() const { return recorder.Rows(); }

    // VwDoSpecial for one row into a fresh memory stream.
    Extraction Extract(uint32_t row, ProgressScript* progress = nullptr, StreamFaults outFaults = {});
};

}  // namespace host

#endif
