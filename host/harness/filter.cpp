/*
 * Loads a filter library and turns its routine table into typed function pointers. Load opens the
 * library, looks up VwGetRtns, lets it fill the table for the given host version, then casts the
 * slots. The pointers lead into the loaded library, so they must not be called once the destructor
 * has closed it.
 */
#include "filter.h"

#include <dlfcn.h>

namespace host {

Filter::~Filter()
{
    if (handle != nullptr)
        dlclose(handle);
}

bool Filter::Load(const std::string& path, uint16_t hostVersion)
{
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "dlopen failed";
        return false;
    }
    // On failure here the handle stays set, so the destructor still closes the library.
    getRtns = reinterpret_cast<VwGetRtnsFn>(dlsym(handle, "VwGetRtns"));
    if (getRtns == nullptr) {
        error = path + ": no VwGetRtns";
        return false;
    }
    getRtns(table, hostVersion);
    streamOpen = reinterpret_cast<VwStreamOpenFn>(table[ZE_SLOT_STREAM_OPEN]);
    streamSection = reinterpret_cast<VwStreamSectionFn>(table[ZE_SLOT_STREAM_SECTION]);
    streamRead = reinterpret_cast<VwStreamReadFn>(table[ZE_SLOT_STREAM_READ]);
    getInfo = reinterpret_cast<VwGetInfoFn>(table[ZE_SLOT_GET_INFO]);
    getData = reinterpret_cast<VwGetDataFn>(table[ZE_SLOT_GET_DATA]);
    setData = reinterpret_cast<VwSetDataFn>(table[ZE_SLOT_SET_DATA]);
    localUp = reinterpret_cast<VwLocalUpFn>(table[ZE_SLOT_LOCAL_UP]);
    localDown = reinterpret_cast<VwLocalDownFn>(table[ZE_SLOT_LOCAL_DOWN]);
    allocProc = reinterpret_cast<VwAllocProcFn>(table[ZE_SLOT_ALLOC_PROC]);
    freeProc = reinterpret_cast<VwFreeProcFn>(table[ZE_SLOT_FREE_PROC]);
    setUser = reinterpret_cast<VwSetUserFn>(table[ZE_SLOT_SET_USER]);
    setSoRtn = reinterpret_cast<VwSetSoRtnFn>(table[ZE_SLOT_SET_SO_RTN]);
    streamClose = reinterpret_cast<VwStreamCloseFn>(table[ZE_SLOT_STREAM_CLOSE]);
    // The slot is read only for host versions above 18: 18 leaves doSpecial null, the default 29
    // takes it from the table.
    doSpecial = hostVersion > 18 ? reinterpret_cast<VwDoSpecialFn>(table[ZE_SLOT_DO_SPECIAL]) : nullptr;
    return true;
}

void* Filter::Symbol(const char* name) const
{
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

}  // namespace host
