// The host's output routines, addressed by routine id 1-118.  Every call
// passes the routine's own arguments, then userWord1 and userWord2.
#ifndef VU_DOV_HOST_LINK_OUTPUT_ROUTINES_H
#define VU_DOV_HOST_LINK_OUTPUT_ROUTINES_H

#include <stdint.h>

#include "host_link.h"

// Slot in HostLink::soRtn of a routine id, or -1 outside 1-118.
int32_t SoSlotOfId(int32_t id);

// Calls routine `id` with n arguments followed by the two user words and
// returns what it left in the accumulator.
uint32_t SoCall0(const HostLink* link, int32_t id);
uint32_t SoCall1(const HostLink* link, int32_t id, uint32_t a);
uint32_t SoCall2(const HostLink* link, int32_t id, uint32_t a, uint32_t b);
uint32_t SoCall3(const HostLink* link, int32_t id, uint32_t a, uint32_t b, uint32_t c);
uint32_t SoCall4(const HostLink* link, int32_t id, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// The default output routine: does nothing, answers 0.
VW_EXPORT uint32_t SODummy(void);

// Installs routine `id` (1-118; null installs SODummy); other ids change
// nothing.
void InstallOutputRoutine(HostLink* link, uint32_t id, void* routine);
// Every routine back to SODummy.
void ResetOutputRoutines(HostLink* link);

// A pointer argument as the 32-bit stack word it travels in.
static inline uint32_t SoPointer(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

#endif
