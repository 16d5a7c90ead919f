// The one look inside the instance record that the tests and the fuzz
// drivers take, and a host never does: whether an entry point left the
// buffers unlocked, as every entry point must (but a failed
// self-extracting open).  Nothing a host can call shows it, so the check
// reads the record's working pointers through the filter's own layout.
#ifndef HOST_HARNESS_INSTANCE_PROBE_H
#define HOST_HARNESS_INSTANCE_PROBE_H

#include "../../vu_dov/interface/buffers.h"

namespace host {

// True when no working pointer of the record is set.
inline bool BuffersUnlocked(const VwInstance* inst)
{
    return ::BuffersUnlocked(inst);
}

// Why the last member extracted through the record failed; kFaultNone
// when it came out whole.
inline MemberFault LastMemberFault(const VwInstance* inst)
{
    return inst->member.fault;
}

}  // namespace host

#endif
