// The routine table, the information query, instance records, user words,
// the save record and the entry points that do nothing in this filter; and
// the entry points that take the record to a layer: they lock its storage,
// hand the layer its parts and unlock.
#include <stdlib.h>
#include <string.h>

#include "../../vir_uru/overlay_id.h"
#include "../catalogue/listing.h"
#include "../catalogue/open.h"
#include "../catalogue/section.h"
#include "../extract/driver.h"
#include "../host_link/output_routines.h"
#include "buffers.h"
#include "exports.h"
#include "record_parts.h"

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

// Routine table slots this filter has no entry point for; each range is
// cleared only once the host's version reaches it.
enum {
    kFirstSlotWithoutEntry = ZE_SLOT_STREAM_CLOSE + 1,         // 15-16: every version
    kLastSlotWithoutEntry = ZE_SLOT_STREAM_READ_RECORD - 1,
    kFirstSlotAboveVersion21 = ZE_SLOT_DO_SPECIAL + 1,         // 19-21
    kLastSlotAboveVersion21 = 21,
    kFirstSlotAboveVersion28 = kLastSlotAboveVersion21 + 1,    // 22-31
    kLastSlotAboveVersion28 = ZE_ROUTINE_TABLE_SLOTS - 1,
};

// The highest host versions that do not reach a part of the table.
enum {
    kLastVersionWithoutDoSpecial = 18,
    kLastVersionWithoutSlot21 = 21,
    kLastVersionWithoutSlot31 = 28,
};

void ClearSlots(void** table, int first, int last)
{
    for (int slot = first; slot <= last; ++slot)
        table[slot] = nullptr;
}

// Information query types beside the host header's ZE_INFO_SAVE_SIZE (1),
// ZE_INFO_BUILD_DATE (8) and ZE_INFO_BUILD_TIME (9), and their answers.
// Types 4, 5 and 10-13 carry values whose meaning is the host's; the
// filter answers them as fixed.
enum InfoType {
    kInfoRecordPrefixSize = 2,
    kInfoLzhInitSize = 3,
    kInfoHostValue4 = 4,
    kInfoHostValue5 = 5,
    kInfoFilterIdCount = 6,
    kInfoFilterIds = 7,
    kInfoHostValue10 = 10,
    kInfoHostValue11 = 11,
    kInfoHostMarker12 = 12,
    kInfoHostValue13 = 13,
};

// The size of the record part before the output routine table, in the
// layout hosts were built against, and the size of LzhInit; the filter
// depends on neither.
constexpr uint16_t kHostRecordPrefixSize = 804;
constexpr uint16_t kLzhInitSize = 178;
constexpr uint16_t kHostValue4 = 400;
constexpr uint16_t kHostValue5 = 440;
constexpr uint32_t kHostMarker12 = 0x12345678u;   // written little-endian: 78 56 34 12

// Query answers: 1 when the type is known, else 0 (nothing written).
constexpr uint32_t kInfoKnown = 1;
constexpr uint32_t kInfoUnknown = 0;

}  // namespace

VW_EXPORT void** VwGetRtns(void** table, uint32_t hostVersion)
{
    uint16_t version = static_cast<uint16_t>(hostVersion);
    table[ZE_SLOT_STREAM_OPEN] = reinterpret_cast<void*>(&VwStreamOpen);
    table[ZE_SLOT_STREAM_SECTION] = reinterpret_cast<void*>(&VwStreamSection);
    table[ZE_SLOT_STREAM_READ] = reinterpret_cast<void*>(&VwStreamRead);
    table[ZE_SLOT_STREAM_TELL] = reinterpret_cast<void*>(&VwStreamTell);
    table[ZE_SLOT_STREAM_SEEK] = reinterpret_cast<void*>(&VwStreamSeek);
    table[ZE_SLOT_GET_INFO] = reinterpret_cast<void*>(&VwGetInfo);
    table[ZE_SLOT_GET_DATA] = reinterpret_cast<void*>(&VwGetData);
    table[ZE_SLOT_SET_DATA] = reinterpret_cast<void*>(&VwSetData);
    table[ZE_SLOT_LOCAL_UP] = reinterpret_cast<void*>(&VwLocalUp);
    table[ZE_SLOT_LOCAL_DOWN] = reinterpret_cast<void*>(&VwLocalDown);
    table[ZE_SLOT_ALLOC_PROC] = reinterpret_cast<void*>(&VwAllocProc);
    table[ZE_SLOT_FREE_PROC] = reinterpret_cast<void*>(&VwFreeProc);
    table[ZE_SLOT_SET_USER] = reinterpret_cast<void*>(&VwSetUser);
    table[ZE_SLOT_SET_SO_RTN] = reinterpret_cast<void*>(&VwSetSoRtn);
    table[ZE_SLOT_STREAM_CLOSE] = reinterpret_cast<void*>(&VwStreamClose);
    ClearSlots(table, kFirstSlotWithoutEntry, kLastSlotWithoutEntry);
    table[ZE_SLOT_STREAM_READ_RECORD] = reinterpret_cast<void*>(&VwStreamReadRecord);
    if (version > kLastVersionWithoutDoSpecial)
        table[ZE_SLOT_DO_SPECIAL] = reinterpret_cast<void*>(&VwDoSpecial);
    if (version > kLastVersionWithoutSlot21)
        ClearSlots(table, kFirstSlotAboveVersion21, kLastSlotAboveVersion21);
    if (version > kLastVersionWithoutSlot31)
        ClearSlots(table, kFirstSlotAboveVersion28, kLastSlotAboveVersion28);
    return table;
}

VW_EXPORT uint32_t VwGetInfo(void* dest, uint32_t queryType)
{
    static const char kBuildDate[] = __DATE__;  // "Mmm dd yyyy"
    static const char kBuildTime[] = __TIME__;  // "hh:mm:ss"
    switch (static_cast<uint16_t>(queryType)) {
    case ZE_INFO_SAVE_SIZE: PutU16(dest, ZE_SAVE_RECORD_SIZE); return kInfoKnown;
    case kInfoRecordPrefixSize: PutU16(dest, kHostRecordPrefixSize); return kInfoKnown;
    case kInfoLzhInitSize: PutU16(dest, kLzhInitSize); return kInfoKnown;
    case kInfoHostValue4: PutU16(dest, kHostValue4); return kInfoKnown;
    case kInfoHostValue5: PutU16(dest, kHostValue5); return kInfoKnown;
    case kInfoFilterIdCount: PutU16(dest, kOverlayEntryCount); return kInfoKnown;
    case kInfoFilterIds:
        for (int entry = 0; entry < kOverlayEntryCount; ++entry)
            PutU16(static_cast<uint8_t*>(dest) + 2 * entry, VwOverlayId[entry].filterId);
        return kInfoKnown;
    case ZE_INFO_BUILD_DATE: memcpy(dest, kBuildDate, sizeof kBuildDate); return kInfoKnown;
    case ZE_INFO_BUILD_TIME: memcpy(dest, kBuildTime, sizeof kBuildTime); return kInfoKnown;
    case kInfoHostValue10: PutU16(dest, 0); return kInfoKnown;
    case kInfoHostValue11: PutU16(dest, 0); return kInfoKnown;
    case kInfoHostMarker12: PutU32(dest, kHostMarker12); return kInfoKnown;
    case kInfoHostValue13: PutU32(dest, 0); return kInfoKnown;
    default: return kInfoUnknown;
    }
}

// The record is handed out zero-filled, so that every handle reads as
// "not allocated" until an open succeeds and VwStreamClose is safe after
// any outcome of an open, and with the silent default in every output
// routine slot, so that a host that installs its routines without
// VwLocalUp first finds no empty slot behind the ones it did not install.
VW_EXPORT VwInstance* VwAllocProc(void)
{
    VwInstance* inst = static_cast<VwInstance*>(malloc(sizeof(VwInstance)));
    if (inst != nullptr) {
        memset(inst, 0, sizeof *inst);
        ResetOutputRoutines(&inst->link);
    }
    return inst;
}

VW_EXPORT void VwFreeProc(VwInstance* inst)
{
    free(inst);
}

VW_EXPORT void VwLocalUp(uint32_t value, uint32_t* dest, VwInstance* inst)
{
    *dest = value;
    ResetOutputRoutines(&inst->link);
}

VW_EXPORT void VwSetSoRtn(uint32_t id, void* routine, VwInstance* inst)
{
    InstallOutputRoutine(&inst->link, id, routine);
}

VW_EXPORT void VwLocalDown(uint32_t value, uint32_t* dest)
{
    *dest = value;
}

VW_EXPORT void VwSetUser(uint32_t word1, uint32_t word2, VwInstance* inst)
{
    inst->link.userWord1 = word1;
    inst->link.userWord2 = word2;
}

VW_EXPORT void VwGetData(uint8_t* save, VwInstance* inst)
{
    PutU32(save, inst->listing.resumePos);
    PutU16(save + 4, inst->listing.rowCount);
}

VW_EXPORT void VwSetData(const uint8_t* save, VwInstance* inst)
{
    inst->listing.resumePos = static_cast<uint32_t>(save[0]) | static_cast<uint32_t>(save[1]) << 8 |
                      static_cast<uint32_t>(save[2]) << 16 | static_cast<uint32_t>(save[3]) << 24;
    inst->listing.rowCount = static_cast<uint16_t>(save[4] | save[5] << 8);
}

VW_EXPORT uint32_t VwStreamTell(void) { return 0; }
VW_EXPORT uint32_t VwStreamSeek(void) { return 0; }
VW_EXPORT void VwStreamReadRecord(void) {}
VW_EXPORT void VwGetSectionDataFunc(void) {}
VW_EXPORT void VwSetSectionDataFunc(void) {}

// -- the catalogue: open, section, listing ---------------------------------

VW_EXPORT int32_t VwStreamOpen(VwStream* input, uint32_t filterId, const char* /*fileName*/,
                               VwOpenInfo* openInfo, VwInstance* inst)
{
    BeginOpen(&inst->link, input);
    const uint16_t filter = static_cast<uint16_t>(filterId);
    switch (filter) {
    case ZE_FILTER_PLAIN:
        OpenPlainArchive(&inst->link, &inst->listing);
        if (AllocBuffers(inst) != 0)
            return ZE_OPEN_NO_MEMORY;
        LockBuffers(inst);
        break;
    case ZE_FILTER_SFX:
        if (AllocBuffers(inst) != 0)
            return ZE_OPEN_NO_MEMORY;
        LockBuffers(inst);
        // A file without a header keeps its buffers allocated, and locked,
        // until VwStreamClose.
        if (OpenSfxArchive(&inst->link, &inst->listing) == 0)
            return ZE_OPEN_NO_ARCHIVE;
        break;
    default:
        return ZE_OPEN_BAD_FILTER;
    }
    FinishOpen(&inst->link, &inst->listing, openInfo, filter);
    UnlockBuffers(inst);
    return ZE_OPEN_OK;
}

VW_EXPORT int32_t VwStreamSection(VwStream* /*stream*/, VwInstance* inst)
{
    DescribeSection(&inst->link);
    return 0;
}

// The rows are walked with the buffers locked; the call that ends the walk
// (the end of the section, or RtnAbort) is made after they are unlocked.
VW_EXPORT int32_t VwStreamRead(VwStream* stream, VwInstance* inst)
{
    LockBuffers(inst);
    ListingOutcome outcome = ReadRows(stream, &inst->link, &inst->listing, &inst->hdr);
    UnlockBuffers(inst);
    return EndRows(&inst->link, outcome);
}

// -- extraction ---------------------------------------------------------

// The extraction request is the host's VwExtractRequest: the output stream
// and the member's row in the listing.  The buffers are locked for the
// extraction and unlocked before any host routine is called after it.
VW_EXPORT uint32_t VwDoSpecial(VwStream* input, const VwExtractRequest* request, ProgressFn progress,
                               uint32_t progressUser, uint16_t* result, uint32_t /*unused*/,
                               VwInstance* inst)
{
    if (request == nullptr)
        return SoCall1(&inst->link, ZE_RTN_ABORT, 0);
    LockBuffers(inst);
    inst->link.progressFn = progress;
    inst->link.progressUser = progressUser;
    *result = ZE_EXTRACT_OK;
    inst->link.input = input;
    inst->link.output = request->output;

    const ListedExtraction outcome = ExtractListedMember(ExtractPartsOf(inst), request->memberIndex);
    if (outcome == kMemberNotReached) {
        *result = ZE_EXTRACT_FAILED;
        UnlockBuffers(inst);
        return SoCall1(&inst->link, ZE_RTN_ABORT, 0);
    }
    *result = outcome == kMemberFailed ? ZE_EXTRACT_FAILED : ZE_EXTRACT_OK;
    UnlockBuffers(inst);
    return 0;
}
