// Recording output routines: every call the filter makes to an output
// routine is kept with its id, its arguments (pointed-to values read at
// the time of the call) and both user words.  Rows of the listing are
// assembled from the recorded calls.
#ifndef HOST_HARNESS_RECORDER_H
#define HOST_HARNESS_RECORDER_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "instance/filter.h"

namespace host {

struct RtnCall {
    uint32_t id = 0;
    std::vector<uint32_t> args;   // the routine's own arguments
    uint32_t user1 = 0, user2 = 0;
    uint32_t value = 0;           // RtnValue: the 32-bit value pointed to
    std::string text;             // RtnSectionName: the text pointed to
};

struct Row {
    std::vector<uint16_t> name;   // character values as delivered
    uint32_t size = 0;
    uint32_t dateTime = 0;
    std::vector<uint16_t> system;
    bool nameEmitted = false;     // a text field that was not emitted stays false

    std::string NameBytes() const;   // each character value back as its 1 or 2 bytes
    std::string SystemText() const;
};

struct Recorder {
    std::vector<RtnCall> calls;
    // Answer of RtnBreak(5, 0) for the n-th row break (0-based); 0 = go on.
    std::function<int32_t(int rowBreak)> breakAnswer;
    int rowBreaks = 0;
    uint32_t abortAnswer = 0;
    uint32_t userWord2 = 0xC0FFEE02u;

    // Installs a recording routine for every id 1-118 and sets the user
    // words (word 1 points at this recorder).
    void Install(Filter& filter, VwInstance* inst);
    // Installs a recording routine for one id only.
    void InstallOne(Filter& filter, VwInstance* inst, uint32_t id);

    std::vector<RtnCall> CallsOf(uint32_t id) const;
    // The rows delivered so far, in order.
    std::vector<Row> Rows() const;
    void Clear();
};

}  // namespace host

#endif
