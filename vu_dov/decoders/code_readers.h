// What every compressed method's decoder file exports for the
// sliding-window loop: a codes type, built from the decoders' parts
// (DecoderParts) once the member has started, that keeps the reader's hot
// state in locals for the whole member and hands it back to the parts when
// the loop ends.
//
// A codes type provides
//     uint32_t Code(uint32_t windowPos, uint32_t decodedCount)
//         the next code: 0-255 a literal, 256 and up a match, or
//         kCodeRefused when the member's data break its format's limits;
//     uint32_t Position(uint32_t windowPos, uint32_t decodedCount)
//         the match's d (its bytes start d + 1 behind windowPos), or
//         kCodeRefused;
//     bool PastEnd()
//         true once the codes read have consumed more of the member than
//         its packed data hold: the last code read is then not written;
//     void Store()
//         its locals back into the decoders' parts.
// Both readers see windowPos and decodedCount as they stood before the
// code was read.  A codes type may also offer the loop a fast path for
// the stretches where its end tests cannot fire (FastBudget() and the
// rest, see extract/window_loop.h).
#ifndef VU_DOV_DECODERS_CODE_READERS_H
#define VU_DOV_DECODERS_CODE_READERS_H

#include <stdint.h>

// Above every code (at most 540) and every position (at most 524287).
constexpr uint32_t kCodeRefused = 0xFFFFFFFFu;
// A fast path's code that the bits at hand may not hold (see window_loop.h).
constexpr uint32_t kCodeNotReady = 0xFFFFFFFEu;

// For the code and position readers of a codes type: built into the loop
// whatever their size, so that no call per code remains.
#define LOOP_INLINE inline __attribute__((always_inline))

#endif
