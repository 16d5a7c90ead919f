// The host's output routines, addressed by routine id 1-118.  Every call
// passes the routine's own arguments, then userWord1 and userWord2.
#ifndef VU_DOV_INTERFACE_OUTPUT_ROUTINES_H
#define VU_DOV_INTERFACE_OUTPUT_ROUTINES_H

#include <stdint.h>

#include "instance.h"

// The routine ids this filter calls, by the names its callers use.
enum SoRoutineId {
    kRtnChar = ZE_RTN_CHAR,
    kRtnCode = ZE_RTN_CODE,
    kRtnBreak = ZE_RTN_BREAK,
    kRtnValue = ZE_RTN_VALUE,
    kRtnColumnsBegin = ZE_RTN_COLUMNS_BEGIN,
    kRtnColumnsEnd = ZE_RTN_COLUMNS_END,
    kRtnSectionKind = ZE_RTN_SECTION_KIND,
    kRtnSectionName = ZE_RTN_SECTION_NAME,
    kRtnAbort = ZE_RTN_ABORT,
    kRtnSectionParam = ZE_RTN_SECTION_PARAM,
    kRtnSetting = ZE_RTN_SETTING,
    kRtnColumn = ZE_RTN_COLUMN,
    kRtnColumnFormat = ZE_RTN_COLUMN_FORMAT,
    kRtnTextBegin = ZE_RTN_TEXT_BEGIN,
};

// Slot in LzhInstance::soRtn of a routine id, or -1 outside 1-118.
int32_t SoSlotOfId(int32_t id);

// Calls routine `id` with n arguments followed by the two user words and
// returns what it left in the accumulator.
uint32_t SoCall0(LzhInstance* inst, int32_t id);
uint32_t SoCall1(LzhInstance* inst, int32_t id, uint32_t a);
uint32_t SoCall2(LzhInstance* inst, int32_t id, uint32_t a, uint32_t b);
uint32_t SoCall3(LzhInstance* inst, int32_t id, uint32_t a, uint32_t b, uint32_t c);
uint32_t SoCall4(LzhInstance* inst, int32_t id, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// A pointer argument as the 32-bit stack word it travels in.
static inline uint32_t SoPointer(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

#endif
