// Opening an archive: a plain LZH archive (filter 1813) starts with its
// first header at offset 0; a self-extracting file (filter 1814) carries
// one somewhere in its first 4096 bytes, after the program that unpacks it.
#include <string.h>

#include "../../vir_uru/overlay_id.h"
#include "../extract/buffers.h"
#include "../interface/exports.h"
#include "header_reader.h"
#include "open.h"

namespace {

enum {
    kSfxSearchBytes = 4096,
    kHeaderProbeBytes = 20,   // the plausibility test looks up to offset 20
    kOpenInfoKind = 5,
};

enum {
    kOpenOk = 0,
    kOpenNoArchive = -2,
    kOpenNoMemory = -6,
    kOpenBadFilter = -7,
};

// The listing starts at the first header, wherever the stream stands now.
void StartListingHere(LzhInstance* inst)
{
    inst->resumePos = VwBlockTell(inst->input);
    inst->curPos = inst->resumePos;
}

void SetFormatName(VwOpenInfo* openInfo, const char* name)
{
    strcpy(openInfo->formatName, name);
}

}  // namespace

// Searches the first 4096 bytes of `input` (read from where it stands, the
// start of the file) for the first offset whose bytes pass the header
// plausibility test.  The last 20 bytes read are never tried, since the
// test needs 21.  1 with sfxOffset set, or 0.
int32_t GetSfxSize(LzhInstance* inst)
{
    uint8_t* buf = inst->ioBuffer;
    memset(buf, 0, kIoBufferSize);
    uint16_t got = 0;
    VwBlockRead(inst->input, buf, kSfxSearchBytes, &got);
    // A host that reports more than it was asked for delivered no more.
    if (got > kSfxSearchBytes)
        got = kSfxSearchBytes;
    if (got < kHeaderProbeBytes)
        return 0;
    for (uint16_t k = 0; k < got - kHeaderProbeBytes; ++k) {
        if (LooksLikeHeader(buf + k)) {
            inst->sfxOffset = k;
            return 1;
        }
    }
    return 0;
}

VW_EXPORT int32_t VwStreamOpen(HostStream* input, uint32_t filterId, const char* /*fileName*/,
                               VwOpenInfo* openInfo, LzhInstance* inst)
{
    inst->input = input;
    inst->errorFlag = 0;
    switch (static_cast<uint16_t>(filterId)) {
    case kFilterPlain:
        inst->sfxOffset = 0;
        VwBlockSeek(input, 0, kSeekFromStart);
        StartListingHere(inst);
        if (AllocBuffers(inst) != 0)
            return kOpenNoMemory;
        LockBuffers(inst);
        SetFormatName(openInfo, kPlainFormatName);
        break;
    case kFilterSfx:
        if (AllocBuffers(inst) != 0)
            return kOpenNoMemory;
        LockBuffers(inst);
        // The buffers stay allocated, and locked, until VwStreamClose.
        if (GetSfxSize(inst) == 0)
            return kOpenNoArchive;
        VwBlockSeek(input, static_cast<int32_t>(inst->sfxOffset), kSeekFromStart);
        StartListingHere(inst);
        SetFormatName(openInfo, kSfxFormatName);
        break;
    default:
        return kOpenBadFilter;
    }
    openInfo->word0 = kOpenInfoKind;
    inst->openInfoWord = openInfo->word1;
    inst->headerPos = 0;
    // LzhInit is constant data, initialised statically.
    UnLockBuffers(inst);
    return kOpenOk;
}
