// The one look inside the instance record that the tests and the fuzz
// drivers take, and a host never does: whether an entry point left the
// buffers unlocked, as every entry point must (but a failed
// self-extracting open).  Nothing a host can call shows it, so the check
// reads the record's working pointers through the filter's own layout.
#ifndef HOST_HARNESS_INSTANCE_PROBE_H
#define HOST_HARNESS_INSTANCE_PROBE_H

#include "../../vu_dov/interface/instance.h"

namespace host {

// True when no working pointer of the record is set.
inline bool BuffersUnlocked(const VwInstance* inst)
{
    const LzhInstance* r = inst;
    const void* pointers[] = {r->link.ioBuffer, r->member.window, r->model.child, r->model.parent, r->model.freqClass,
                              r->model.classLeader, r->model.classStock, r->model.leafNode, r->model.freq, r->tables.left,
                              r->tables.right, r->tables.charLen, r->tables.charTable, r->tables.posLen, r->tables.posTable};
    for (const void* p : pointers)
        if (p != nullptr)
            return false;
    return true;
}

}  // namespace host

#endif
