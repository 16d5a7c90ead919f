// The match copy of the sliding-window methods: a match's bytes copied
// in whole words from the bytes before it in a linear buffer, as a copy a
// byte at a time would give them, overrunning its end by a few bytes.
#ifndef VU_DOV_DECODERS_MATCH_COPY_H
#define VU_DOV_DECODERS_MATCH_COPY_H

#include <stdint.h>
#include <string.h>

#include "code_readers.h"

// How many bytes a match copy moves before it looks at the length, unless
// a method's codes type names its own (kMatchHeadBytes, 8 to 16, a
// multiple of four): a match no longer than that takes no branch on its
// length.
constexpr uint32_t kMatchHeadBytes = 16;

// How far CopyMatch may write past the end of a match: the buffer it
// copies in must hold this many bytes beyond the room it decodes into.
// The most is a head's, past a match of one byte.
constexpr uint32_t kMatchCopyOverrun = kMatchHeadBytes - 1;

// Four bytes at p, loaded or stored in one move at any alignment.
LOOP_INLINE uint32_t LoadFour(const uint8_t* p)
{
    uint32_t word;
    memcpy(&word, p, 4);
    return word;
}

LOOP_INLINE void StoreFour(uint8_t* p, uint32_t word)
{
    memcpy(p, &word, 4);
}

// Copies `length` bytes (1 or more) from `from` to `to` in whole words,
// where each word read holds final bytes: `from` at least eight bytes
// behind `to`, or at least `length` bytes behind.  kHeadBytes go first, a
// word at a time, whatever the length; then eight per step.  Up to
// kHeadBytes - 1 bytes past the end are overwritten.
template <uint32_t kHeadBytes>
LOOP_INLINE void CopyForward(uint8_t* to, const uint8_t* from, uint32_t length)
{
    static_assert(kHeadBytes >= 8 && kHeadBytes <= kMatchHeadBytes && kHeadBytes % 4 == 0,
                  "a head of two to four words");
    uint8_t* const end = to + length;
    StoreFour(to, LoadFour(from));
    StoreFour(to + 4, LoadFour(from + 4));
    if constexpr (kHeadBytes >= 12)
        StoreFour(to + 8, LoadFour(from + 8));
    if constexpr (kHeadBytes >= 16)
        StoreFour(to + 12, LoadFour(from + 12));
    if (__builtin_expect(length > kHeadBytes, 0)) {
        to += kHeadBytes;
        from += kHeadBytes;
        do {
            const uint32_t low = LoadFour(from);
            const uint32_t high = LoadFour(from + 4);
            StoreFour(to, low);
            StoreFour(to + 4, high);
            to += 8;
            from += 8;
        } while (to < end);
    }
}

// A source 1 to 7 bytes behind a longer match makes it repeat its first
// `behind` bytes.  Once eight are written, the rest can be read from this
// many bytes back (a multiple of `behind`, 8 or more, that reaches no
// further back than the match's source), which CopyForward can do.
constexpr uint8_t kRepeatStride[8] = {0, 8, 8, 9, 8, 10, 12, 14};

// Copies a match of `length` bytes (1 or more) from `distance` bytes
// (1 or more) behind `to`, the way a byte-at-a-time copy does: a source
// fewer bytes back than the length repeats what the copy has just
// written.  It may overwrite up to kMatchCopyOverrun bytes past the end.
// kHeadBytes: see kMatchHeadBytes.
template <uint32_t kHeadBytes = kMatchHeadBytes>
LOOP_INLINE void CopyMatch(uint8_t* to, uint32_t distance, uint32_t length)
{
    if (__builtin_expect(distance >= 8 || distance >= length, 1)) {
        CopyForward<kHeadBytes>(to, to - distance, length);
        return;
    }
    const uint8_t* const from = to - distance;
    const uint32_t head = length < 8 ? length : 8;
    for (uint32_t i = 0; i < head; ++i)
        to[i] = from[i];
    if (length > 8)
        CopyForward<kHeadBytes>(to + 8, to + 8 - kRepeatStride[distance], length - 8);
}

#endif
