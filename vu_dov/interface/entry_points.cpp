// The routine table, the information query, instance records, user words,
// the save record and the entry points that do nothing in this filter.
#include <stdlib.h>
#include <string.h>

#include "exports.h"

namespace {

void PutU16(void* dest, uint16_t value)
{
    uint8_t* p = static_cast<uint8_t*>(dest);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(void* dest, uint32_t value)
{
    PutU16(dest, static_cast<uint16_t>(value));
    PutU16(static_cast<uint8_t*>(dest) + 2, static_cast<uint16_t>(value >> 16));
}

// The size of the record part before the output routine table, in the
// layout hosts were built against; the filter does not depend on it.
constexpr uint16_t kHostRecordPrefixSize = 804;
constexpr uint16_t kLzhInitSize = 178;

}  // namespace

VW_EXPORT void** VwGetRtns(void** table, uint32_t hostVersion)
{
    uint16_t version = static_cast<uint16_t>(hostVersion);
    table[kSlotStreamOpen] = reinterpret_cast<void*>(&VwStreamOpen);
    table[kSlotStreamSection] = reinterpret_cast<void*>(&VwStreamSection);
    table[kSlotStreamRead] = reinterpret_cast<void*>(&VwStreamRead);
    table[kSlotStreamTell] = reinterpret_cast<void*>(&VwStreamTell);
    table[kSlotStreamSeek] = reinterpret_cast<void*>(&VwStreamSeek);
    table[kSlotGetInfo] = reinterpret_cast<void*>(&VwGetInfo);
    table[kSlotGetData] = reinterpret_cast<void*>(&VwGetData);
    table[kSlotSetData] = reinterpret_cast<void*>(&VwSetData);
    table[kSlotLocalUp] = reinterpret_cast<void*>(&VwLocalUp);
    table[kSlotLocalDown] = reinterpret_cast<void*>(&VwLocalDown);
    table[kSlotAllocProc] = reinterpret_cast<void*>(&VwAllocProc);
    table[kSlotFreeProc] = reinterpret_cast<void*>(&VwFreeProc);
    table[kSlotSetUser] = reinterpret_cast<void*>(&VwSetUser);
    table[kSlotSetSoRtn] = reinterpret_cast<void*>(&VwSetSoRtn);
    table[kSlotStreamClose] = reinterpret_cast<void*>(&VwStreamClose);
    table[15] = nullptr;
    table[16] = nullptr;
    table[kSlotStreamReadRecord] = reinterpret_cast<void*>(&VwStreamReadRecord);
    if (version > 18)
        table[kSlotDoSpecial] = reinterpret_cast<void*>(&VwDoSpecial);
    if (version > 21)
        for (int slot = 19; slot <= 21; ++slot)
            table[slot] = nullptr;
    if (version > 28)
        for (int slot = 22; slot <= 31; ++slot)
            table[slot] = nullptr;
    return table;
}

VW_EXPORT uint32_t VwGetInfo(void* dest, uint32_t queryType)
{
    static const char kBuildDate[] = __DATE__;  // "Mmm dd yyyy"
    static const char kBuildTime[] = __TIME__;  // "hh:mm:ss"
    switch (static_cast<uint16_t>(queryType)) {
    case 1: PutU16(dest, kSaveRecordSize); return 1;
    case 2: PutU16(dest, kHostRecordPrefixSize); return 1;
    case 3: PutU16(dest, kLzhInitSize); return 1;
    case 4: PutU16(dest, 400); return 1;
    case 5: PutU16(dest, 440); return 1;
    case 6: PutU16(dest, 2); return 1;
    case 7:
        PutU16(dest, kFilterPlain);
        PutU16(static_cast<uint8_t*>(dest) + 2, kFilterSfx);
        return 1;
    case 8: memcpy(dest, kBuildDate, sizeof kBuildDate); return 1;
    case 9: memcpy(dest, kBuildTime, sizeof kBuildTime); return 1;
    case 10: PutU16(dest, 0); return 1;
    case 11: PutU16(dest, 0); return 1;
    case 12: PutU32(dest, 0x12345678u); return 1;
    case 13: PutU32(dest, 0); return 1;
    default: return 0;
    }
}

// The record is handed out zero-filled, so that every handle reads as
// "not allocated" until an open succeeds and VwStreamClose is safe after
// any outcome of an open.
VW_EXPORT LzhInstance* VwAllocProc(void)
{
    LzhInstance* inst = static_cast<LzhInstance*>(malloc(sizeof(LzhInstance)));
    if (inst != nullptr)
        memset(inst, 0, sizeof *inst);
    return inst;
}

VW_EXPORT void VwFreeProc(LzhInstance* inst)
{
    free(inst);
}

VW_EXPORT void VwLocalDown(uint32_t value, uint32_t* dest)
{
    *dest = value;
}

VW_EXPORT void VwSetUser(uint32_t word1, uint32_t word2, LzhInstance* inst)
{
    inst->userWord1 = word1;
    inst->userWord2 = word2;
}

VW_EXPORT void VwGetData(uint8_t* save, LzhInstance* inst)
{
    PutU32(save, inst->resumePos);
    PutU16(save + 4, inst->rowCount);
}

VW_EXPORT void VwSetData(const uint8_t* save, LzhInstance* inst)
{
    inst->resumePos = static_cast<uint32_t>(save[0]) | static_cast<uint32_t>(save[1]) << 8 |
                      static_cast<uint32_t>(save[2]) << 16 | static_cast<uint32_t>(save[3]) << 24;
    inst->rowCount = static_cast<uint16_t>(save[4] | save[5] << 8);
}

VW_EXPORT uint32_t VwStreamTell(void) { return 0; }
VW_EXPORT uint32_t VwStreamSeek(void) { return 0; }
VW_EXPORT void VwStreamReadRecord(void) {}
VW_EXPORT void VwGetSectionDataFunc(void) {}
VW_EXPORT void VwSetSectionDataFunc(void) {}

// Default of every output routine slot.  It answers 0, so an uninstalled
// RtnBreak lets a listing go on and an uninstalled RtnAbort reports 0.
VW_EXPORT uint32_t SODummy(void) { return 0; }
