// Opening an archive: a plain LZH archive (filter 1813) starts with its
// first header at offset 0; a self-extracting file (filter 1814) carries
// one after the program that unpacks it, mostly in its first 4096 bytes,
// at most 256 KiB in.
#include "open.h"

#include <string.h>

#include "../../vir_uru/overlay_id.h"
#include "header_reader.h"

namespace {

enum {
    kSfxSearchBytes = 4096,
    kSfxWideSearchBytes = 256 * 1024,
    kHeaderProbeBytes = 20,   // the plausibility test looks up to offset 20
};

static_assert(uint32_t{kSfxSearchBytes} <= uint32_t{kIoBufferSize}, "the first window of the search fits the I/O buffer");
static_assert(kSfxSearchBytes <= 0xFFFF, "the first window is asked for in one 16-bit read");

// The listing starts at the first header, wherever the stream stands now.
void StartListingHere(HostLink* link, ListingState* listing)
{
    listing->resumePos = VwBlockTell(link->input);
    link->curPos = listing->resumePos;
}

// The part of the file that the wide search holds in the I/O buffer: the
// bytes from offset `base`, `filled` of them; `ended` once a read gave
// nothing.
struct SearchWindow {
    uint32_t base;
    uint32_t filled;
    bool ended;
};

// Makes the bytes at offsets [at, at + count) of the file present in the
// window, `at` inside it or at its end and count at most the buffer's
// size: when they run past its end,
// the bytes from `at` on move to the front of the buffer and reads fill
// the rest.  False when the file ends first.
bool WindowHolds(HostLink* link, SearchWindow* w, uint32_t at, uint32_t count)
{
    if (at + count <= w->base + w->filled)
        return true;
    uint8_t* buf = link->ioBuffer;
    uint32_t kept = w->base + w->filled - at;
    memmove(buf, buf + (at - w->base), kept);
    w->base = at;
    w->filled = kept;
    while (!w->ended && w->filled < kIoBufferSize) {
        uint16_t asked = static_cast<uint16_t>(kIoBufferSize - w->filled);
        uint16_t got = 0;
        VwBlockRead(link->input, buf + w->filled, asked, &got);
        if (got == 0)
            w->ended = true;
        w->filled += got;
    }
    return at + count <= w->base + w->filled;
}

// The search past the first window, which found no header in its `got`
// bytes: from the first offset it did not try up to 256 KiB, the file
// read on in pieces through the I/O buffer.  Here a candidate must pass
// the plausibility test and, whole, the stronger test of its checksum or
// header CRC: a self-extracting program of this size carries text that
// looks like a header by chance far more often than a small one.  1 with
// sfxOffset set, or 0.
int32_t WideSfxSearch(HostLink* link, ListingState* listing, uint32_t got)
{
    SearchWindow w = {0, got, false};
    const uint8_t* buf = link->ioBuffer;
    for (uint32_t k = got - kHeaderProbeBytes; k < kSfxWideSearchBytes - kHeaderProbeBytes; ++k) {
        if (!WindowHolds(link, &w, k, kHeaderProbeBytes + 1))
            return 0;
        if (!LooksLikeHeader(buf + (k - w.base)))
            continue;
        uint32_t length = HeaderLength(buf + (k - w.base));
        if (length == 0 || !WindowHolds(link, &w, k, length))
            continue;
        if (HeaderChecksOut(buf + (k - w.base), length)) {
            listing->sfxOffset = k;
            return 1;
        }
    }
    return 0;
}

// Whether bytes that pass the plausibility test begin with a size that
// the header reader takes for the end of the archive: 0 for levels 0 and
// 1, both size bytes 0 for level 2.  Such a candidate is no archive's
// first header, whatever the bytes after it.
bool IsEndMarker(const uint8_t* bytes)
{
    return bytes[0] == 0 && (bytes[20] != 2 || bytes[1] == 0);
}

// Whether a candidate whose bytes lie whole among the `left` read from it
// carries a checksum or header CRC that is wrong: the header reader would
// refuse it, so the search goes on past it.
bool DisprovedInWindow(const uint8_t* bytes, uint32_t left)
{
    uint32_t length = HeaderLength(bytes);
    return length != 0 && length <= left && ProveHeader(bytes, length) == kProofWrong;
}

}  // namespace

// Searches the first 4096 bytes of `input` (read from where it stands, the
// start of the file) for the first offset whose bytes pass the header
// plausibility test, carry no checksum or header CRC that is wrong, and do
// not mark the end of an archive (a stub's text
// such as "-lh5-" can stand where a size of 0 goes before it).  The last
// 20 bytes read are never tried, since the test needs 21.  Where fewer
// than 20 bytes arrive, there is nothing to search; where the 4096 bytes
// hold no header, the search goes on past them (WideSfxSearch).  1 with
// sfxOffset set, or 0.
int32_t FindSfxHeader(HostLink* link, ListingState* listing)
{
    uint8_t* buf = link->ioBuffer;
    memset(buf, 0, kIoBufferSize);
    uint16_t got = 0;
    VwBlockRead(link->input, buf, kSfxSearchBytes, &got);
    if (got < kHeaderProbeBytes)
        return 0;
    for (uint16_t k = 0; k < got - kHeaderProbeBytes; ++k) {
        if (LooksLikeHeader(buf + k) && !IsEndMarker(buf + k) && !DisprovedInWindow(buf + k, got - k)) {
            listing->sfxOffset = k;
            return 1;
        }
    }
    return WideSfxSearch(link, listing, got);
}

void BeginOpen(HostLink* link, VwStream* input)
{
    link->input = input;
}

void OpenPlainArchive(HostLink* link, ListingState* listing)
{
    listing->sfxOffset = 0;
    VwBlockSeek(link->input, 0, kSeekFromStart);
    StartListingHere(link, listing);
}

int32_t OpenSfxArchive(HostLink* link, ListingState* listing)
{
    if (FindSfxHeader(link, listing) == 0)
        return 0;
    VwBlockSeek(link->input, static_cast<int32_t>(listing->sfxOffset), kSeekFromStart);
    StartListingHere(link, listing);
    return 1;
}

void FinishOpen(HostLink* link, ListingState* listing, VwOpenInfo* openInfo, uint16_t filterId)
{
    strcpy(openInfo->formatName, filterId == ZE_FILTER_SFX ? kSfxFormatName : kPlainFormatName);
    openInfo->word0 = ZE_OPEN_INFO_KIND;
    link->openInfoWord = openInfo->word1;
    listing->headerPos = 0;
}
