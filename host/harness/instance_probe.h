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
    const void* pointers[] = {r->ioBuffer, r->window, r->child, r->parent, r->freqClass,
                              r->classLeader, r->classStock, r->leafNode, r->freq, r->left,
                              r->right, r->charLen, r->charTable, r->posLen, r->posTable};
    for (const void* p : pointers)
        if (p != nullptr)
            return false;
    return true;
}

}  // namespace host

#endif
