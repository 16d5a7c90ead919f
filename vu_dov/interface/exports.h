// The entry points and data the library exports.  Every argument is a
// 32-bit stack word; one described as 16-bit arrives in the low half of
// its slot and is taken from there, whatever the high half holds.
#ifndef VU_DOV_INTERFACE_EXPORTS_H
#define VU_DOV_INTERFACE_EXPORTS_H

#include <stdint.h>

#include "host_stream.h"
#include "instance.h"

#define VW_EXPORT extern "C" __attribute__((visibility("default")))

enum { kRoutineTableSlots = 32 };

// Routine table slots.
enum RoutineSlot {
    kSlotStreamOpen = 0,
    kSlotStreamSection = 1,
    kSlotStreamRead = 2,
    kSlotStreamTell = 3,
    kSlotStreamSeek = 4,
    kSlotGetInfo = 5,
    kSlotGetData = 6,
    kSlotSetData = 7,
    kSlotLocalUp = 8,
    kSlotLocalDown = 9,
    kSlotAllocProc = 10,
    kSlotFreeProc = 11,
    kSlotSetUser = 12,
    kSlotSetSoRtn = 13,
    kSlotStreamClose = 14,
    kSlotStreamReadRecord = 17,
    kSlotDoSpecial = 18,
};

// Filter ids.
enum { kFilterPlain = 1813, kFilterSfx = 1814 };

// The save record: resumePos (32-bit LE) then rowCount (16-bit LE).
enum { kSaveRecordSize = 6 };

VW_EXPORT void** VwGetRtns(void** table, uint32_t hostVersion);
VW_EXPORT uint32_t VwGetInfo(void* dest, uint32_t type);
VW_EXPORT LzhInstance* VwAllocProc(void);
VW_EXPORT void VwFreeProc(LzhInstance* inst);
VW_EXPORT void VwLocalUp(uint32_t value, uint32_t* dest, LzhInstance* inst);
VW_EXPORT void VwLocalDown(uint32_t value, uint32_t* dest);
VW_EXPORT void VwSetUser(uint32_t word1, uint32_t word2, LzhInstance* inst);
VW_EXPORT void VwGetData(uint8_t* save, LzhInstance* inst);
VW_EXPORT void VwSetData(const uint8_t* save, LzhInstance* inst);
VW_EXPORT uint32_t VwStreamTell(void);
VW_EXPORT uint32_t VwStreamSeek(void);
VW_EXPORT void VwStreamReadRecord(void);
VW_EXPORT void VwGetSectionDataFunc(void);
VW_EXPORT void VwSetSectionDataFunc(void);
VW_EXPORT uint32_t SODummy(void);
VW_EXPORT void VwSetSoRtn(uint32_t id, SoRtn routine, LzhInstance* inst);

VW_EXPORT int32_t VwStreamOpen(HostStream* input, uint32_t filterId, const char* fileName,
                               uint32_t* openInfo, LzhInstance* inst);
VW_EXPORT int32_t VwStreamSection(HostStream* stream, LzhInstance* inst);
VW_EXPORT int32_t VwStreamRead(HostStream* stream, LzhInstance* inst);
VW_EXPORT void VwStreamClose(HostStream* stream, LzhInstance* inst);
VW_EXPORT uint32_t VwDoSpecial(HostStream* input, const uint32_t* request, ProgressFn progress,
                               uint32_t progressUser, uint16_t* result, uint32_t unused,
                               LzhInstance* inst);

#endif
