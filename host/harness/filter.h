// Loads the filter library with dlopen and reaches every entry point
// through the routine table that VwGetRtns fills, as a real host does.
#ifndef HOST_HARNESS_FILTER_H
#define HOST_HARNESS_FILTER_H

#include <string>

#include "zuzad_ero.h"

namespace host {

struct Filter {
    void* handle = nullptr;
    void* table[ZE_ROUTINE_TABLE_SLOTS] = {};
    std::string error;

    VwGetRtnsFn getRtns = nullptr;
    VwStreamOpenFn streamOpen = nullptr;
    VwStreamSectionFn streamSection = nullptr;
    VwStreamReadFn streamRead = nullptr;
    VwGetInfoFn getInfo = nullptr;
    VwGetDataFn getData = nullptr;
    VwSetDataFn setData = nullptr;
    VwLocalUpFn localUp = nullptr;
    VwLocalDownFn localDown = nullptr;
    VwAllocProcFn allocProc = nullptr;
    VwFreeProcFn freeProc = nullptr;
    VwSetUserFn setUser = nullptr;
    VwSetSoRtnFn setSoRtn = nullptr;
    VwStreamCloseFn streamClose = nullptr;
    VwDoSpecialFn doSpecial = nullptr;

    Filter() = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;
    ~Filter();

    // Loads the library at `path` and fills the routine table for
    // `hostVersion`.  False (with `error` set) when it cannot.
    bool Load(const std::string& path, uint16_t hostVersion = 29);

    // An exported symbol by name (data such as LzhInit, VwOverlayId).
    void* Symbol(const char* name) const;
};

}  // namespace host

#endif
