// The entry points and data the library exports.  Every argument is a
// 32-bit stack word; one described as 16-bit arrives in the low half of
// its slot and is taken from there, whatever the high half holds.
#ifndef VU_DOV_INTERFACE_EXPORTS_H
#define VU_DOV_INTERFACE_EXPORTS_H

#include <stddef.h>
#include <stdint.h>

#include "../../include/zuzad_ero.h"
#include "../host_link/host_link.h"
#include "../host_link/host_stream.h"
#include "../host_link/output_routines.h"

// The instance record is the host header's opaque VwInstance: the host
// holds pointers to it and never looks inside; interface/instance.h
// defines it.

// The host's records, as the filter reads and writes them: every word the
// host relies on stays where the host header puts it.
static_assert(offsetof(VwOpenInfo, word0) == 0, "open-info word 0 receives the kind");
static_assert(offsetof(VwOpenInfo, word1) == 4, "open-info word 1 is handed back to the host");
static_assert(offsetof(VwOpenInfo, formatName) == 8, "the format name starts at byte 8");
static_assert(sizeof(VwOpenInfo::formatName) >= 20, "a format name takes up to 20 bytes");
static_assert(offsetof(VwExtractRequest, output) == 0, "request word 0 is the output stream");
static_assert(offsetof(VwExtractRequest, memberIndex) == 16, "request word 4 is the listing row");
static_assert(sizeof(void*) == 4, "every pointer travels as one 32-bit word");

// Fills the routine table for the host's version; the table itself.
VW_EXPORT void** VwGetRtns(void** table, uint32_t hostVersion);
// Writes the answer to a query type: 1 when the type is known, else 0.
VW_EXPORT uint32_t VwGetInfo(void* dest, uint32_t type);
VW_EXPORT VwInstance* VwAllocProc(void);
VW_EXPORT void VwFreeProc(VwInstance* inst);
// Stores `value` through `dest`; Up also resets every output routine to SODummy.
VW_EXPORT void VwLocalUp(uint32_t value, uint32_t* dest, VwInstance* inst);
VW_EXPORT void VwLocalDown(uint32_t value, uint32_t* dest);
VW_EXPORT void VwSetUser(uint32_t word1, uint32_t word2, VwInstance* inst);
// The listing position to and from the 6-byte save record.
VW_EXPORT void VwGetData(uint8_t* save, VwInstance* inst);
VW_EXPORT void VwSetData(const uint8_t* save, VwInstance* inst);
// Do nothing in this filter; Tell and Seek answer 0.
VW_EXPORT uint32_t VwStreamTell(void);
VW_EXPORT uint32_t VwStreamSeek(void);
VW_EXPORT void VwStreamReadRecord(void);
VW_EXPORT void VwGetSectionDataFunc(void);
VW_EXPORT void VwSetSectionDataFunc(void);
// Installs output routine `id` (1-118; null installs SODummy).
VW_EXPORT void VwSetSoRtn(uint32_t id, void* routine, VwInstance* inst);

// 0, or -2 (no header in a self-extracting file), -6 (no memory), -7
// (not a filter id of this filter).
VW_EXPORT int32_t VwStreamOpen(VwStream* input, uint32_t filterId, const char* fileName,
                               VwOpenInfo* openInfo, VwInstance* inst);
// Describes the section through the output routines; always 0.
VW_EXPORT int32_t VwStreamSection(VwStream* stream, VwInstance* inst);
// 0 at a row break or the end of the section, 1 after a failure.
VW_EXPORT int32_t VwStreamRead(VwStream* stream, VwInstance* inst);
VW_EXPORT void VwStreamClose(VwStream* stream, VwInstance* inst);
// The outcome is the result word; returns 0, or RtnAbort's answer when
// there is no request or its row cannot be reached.
VW_EXPORT uint32_t VwDoSpecial(VwStream* input, const VwExtractRequest* request, ProgressFn progress,
                               uint32_t progressUser, uint16_t* result, uint32_t unused,
                               VwInstance* inst);

// Every entry point has the type under which the host calls it from the
// routine table (the table itself holds untyped pointers).
template <typename A, typename B>
inline constexpr bool kSameType = false;
template <typename A>
inline constexpr bool kSameType<A, A> = true;

static_assert(kSameType<decltype(&VwGetRtns), VwGetRtnsFn>);
static_assert(kSameType<decltype(&VwStreamOpen), VwStreamOpenFn>);
static_assert(kSameType<decltype(&VwStreamSection), VwStreamSectionFn>);
static_assert(kSameType<decltype(&VwStreamRead), VwStreamReadFn>);
static_assert(kSameType<decltype(&VwGetInfo), VwGetInfoFn>);
static_assert(kSameType<decltype(&VwGetData), VwGetDataFn>);
static_assert(kSameType<decltype(&VwSetData), VwSetDataFn>);
static_assert(kSameType<decltype(&VwLocalUp), VwLocalUpFn>);
static_assert(kSameType<decltype(&VwLocalDown), VwLocalDownFn>);
static_assert(kSameType<decltype(&VwAllocProc), VwAllocProcFn>);
static_assert(kSameType<decltype(&VwFreeProc), VwFreeProcFn>);
static_assert(kSameType<decltype(&VwSetUser), VwSetUserFn>);
static_assert(kSameType<decltype(&VwSetSoRtn), VwSetSoRtnFn>);
static_assert(kSameType<decltype(&VwStreamClose), VwStreamCloseFn>);
static_assert(kSameType<decltype(&VwDoSpecial), VwDoSpecialFn>);

#endif
