// One instance record of a loaded filter, the way the hosts of this
// project open one: VwAllocProc and VwLocalUp when it is made, the
// host's output routines and user words, VwStreamOpen on an archive
// stream (then VwStreamSection), listing calls, extraction requests,
// and VwStreamClose and VwFreeProc when it goes.  Everything goes through
// the routine table of a host::Filter; the record stays opaque.
#ifndef HOST_INSTANCE_FILTER_INSTANCE_H
#define HOST_INSTANCE_FILTER_INSTANCE_H

#include <stdint.h>

#include "harness/filter.h"
#include "zuzad_ero.h"

namespace host {

// What VwDoSpecial answered for one request.
struct ExtractResult {
    uint16_t resultWord = 0xFFFF;   // ZE_EXTRACT_OK or ZE_EXTRACT_FAILED; untouched stays 0xFFFF
    uint32_t returned = 0;          // the entry point's own result (RtnAbort's answer on a failure)
};

struct FilterInstance {
    // Open's result when VwAllocProc gave no record.
    static constexpr int32_t kNoInstance = 1;

    Filter& filter;
    VwInstance* inst = nullptr;     // null when VwAllocProc found no memory
    VwStream* input = nullptr;      // the archive stream of the last open
    VwOpenInfo openInfo{};          // word1 is handed back through RtnSectionParam
    int32_t openResult = kNoInstance;
    bool holdsBuffers = false;      // an open left buffers that only VwStreamClose releases

    // VwAllocProc, then VwLocalUp: every output routine is SODummy.
    explicit FilterInstance(Filter& f);
    // Close(), then VwFreeProc.
    ~FilterInstance();
    FilterInstance(const FilterInstance&) = delete;
    FilterInstance& operator=(const FilterInstance&) = delete;

    // VwSetSoRtn for routine `id`.
    void Install(uint32_t id, void* routine);
    // VwSetUser: the last two arguments of every output routine call.
    void SetUser(uint32_t word1, uint32_t word2);

    // VwStreamOpen of `archive` with `filterId` (a 32-bit word: the filter
    // reads its low half) and openInfo, then VwStreamSection when it
    // succeeded.  The open's result, kept in openResult.
    int32_t Open(VwStream* archive, uint32_t filterId, const char* fileName);

    // One VwStreamRead of the archive: ZE_READ_OK at a row break or the
    // end of the section, ZE_READ_FAILED after a failure.
    int32_t Read();

    // VwDoSpecial of listed row `row` into `output`, with `progress`
    // called as (progressUser, percent).
    ExtractResult Extract(uint32_t row, VwStream* output, VwProgressFn progress, uint32_t progressUser);

    // VwStreamClose, when an open left buffers behind (it succeeded, or
    // found no archive in a self-extracting file) and no close since.
    void Close();
};

}  // namespace host

#endif
