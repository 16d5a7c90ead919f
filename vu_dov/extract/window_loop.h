// The sliding-window loop as a template over a method's codes type (see
// decoders/code_readers.h), so that each method family runs it with its
// own code and position readers inlined (no call per code), its hot state
// in locals that go back to the instance record when the loop ends.
#ifndef VU_DOV_EXTRACT_WINDOW_LOOP_H
#define VU_DOV_EXTRACT_WINDOW_LOOP_H

#include <stdint.h>
#include <string.h>

#include <concepts>

#include "../decoders/code_readers.h"
#include "window_writes.h"
#include "../interface/instance.h"


// How far copy_match may reach past the end of a match, reading and
// writing back; the loops copy in place only matches whose source and
// destination end at least this far before the ring's end.
constexpr uint32_t kMatchCopyOverrun = 12;

// Four bytes at p, loaded or stored in one move at any alignment.
LOOP_INLINE uint32_t load_four(const uint8_t* p)
{
    uint32_t word;
    memcpy(&word, p, 4);
    return word;
}

LOOP_INLINE void store_four(uint8_t* p, uint32_t word)
{
    memcpy(p, &word, 4);
}

// Copies `length` bytes (1 or more) from `from` to `to` in whole words,
// where each word read holds final bytes: `from` at least eight bytes
// behind `to`, or at least `length` bytes behind, or ahead of it (the old
// bytes, not yet overwritten by the words written before).  Eight bytes go
// per step down to the last 5 to 12, which go in three words whatever
// their number: the twelve bytes after them are read first and written
// back after them, so that a match of up to twelve bytes takes no branch
// on its length.
LOOP_INLINE void copy_forward(uint8_t* to, const uint8_t* from, uint32_t length)
{
    if (__builtin_expect(length > 12, 0)) {
        do {
            const uint32_t low = load_four(from);
            const uint32_t high = load_four(from + 4);
            store_four(to, low);
            store_four(to + 4, high);
            length -= 8;
            to += 8;
            from += 8;
        } while (length > 12);
    }
    uint8_t* const end = to + length;
    const uint32_t after0 = load_four(end);
    const uint32_t after1 = load_four(end + 4);
    const uint32_t after2 = load_four(end + 8);
    store_four(to, load_four(from));
    store_four(to + 4, load_four(from + 4));
    store_four(to + 8, load_four(from + 8));
    store_four(end, after0);
    store_four(end + 4, after1);
    store_four(end + 8, after2);
}

// A source 1 to 7 bytes behind a longer match makes it repeat its first
// `behind` bytes.  Once eight are written, the rest can be read from this
// many bytes back (a multiple of `behind`, 8 or more, that reaches no
// further back than the match's source), which copy_forward can do.
constexpr uint8_t kRepeatStride[8] = {0, 8, 8, 9, 8, 10, 12, 14};

// Copies a match of `length` bytes (1 or more) from ring index `source` to
// `pos`, the way a byte-at-a-time copy does (a source fewer bytes back than
// the length repeats what the copy has just written; a source ahead of the
// destination gives the bytes it held before), when neither end wraps.
// It may read and write back up to kMatchCopyOverrun bytes past the end of
// either.
LOOP_INLINE void copy_match(uint8_t* window, uint32_t pos, uint32_t source, uint32_t length)
{
    uint8_t* const to = window + pos;
    const uint32_t behind = pos - source;   // unsigned: a source ahead is above every length
    if (__builtin_expect(behind >= 8 || behind >= length, 1)) {
        copy_forward(to, window + source, length);
        return;
    }
    if (behind == 0)   // the whole ring back: every byte stays as it is
        return;
    const uint8_t* const from = to - behind;
    const uint32_t head = length < 8 ? length : 8;
    for (uint32_t i = 0; i < head; ++i)
        to[i] = from[i];
    if (length > 8)
        copy_forward(to + 8, to + 8 - kRepeatStride[behind], length - 8);
}

// The ring index before which a match copied in place must end: the run's
// bound `stopAt`, and no nearer the ring's end than copy_match reaches.
LOOP_INLINE uint32_t in_place_limit(uint32_t stopAt, uint32_t dictSize)
{
    const uint32_t copyEnd = dictSize - kMatchCopyOverrun + 1;
    return stopAt < copyEnd ? stopAt : copyEnd;
}

// Whether copy_match can copy a match of `length` bytes from `source` to
// `at` in place: it ends before `limitAt` (see in_place_limit), and so
// does its source, which does not wrap.  The others go byte by byte
// through the ring after the run.
LOOP_INLINE bool copies_in_place(uint32_t at, uint32_t source, uint32_t length, uint32_t limitAt,
                                 uint32_t dictSize)
{
    return at + length < limitAt && source + length + kMatchCopyOverrun <= dictSize;
}

// A codes type may also offer a fast path, for the stretches where the
// end tests cannot fire:
//     uint32_t fast_budget()
//         how many codes from here surely lie within the bytes fetched and
//         need no other test (within one block, say): 0 when none;
//     uint32_t fast_code(), uint32_t fast_position(uint32_t windowPos)
//         code() and position() without those tests, for that many codes;
//         kCodeRefused where the codes themselves break the format (a walk
//         that no code of its length makes), which ends the member;
//     uint32_t fast_code_after_literal()   (optional)
//         fast_code() right after a literal, from the bits the literal
//         left, without a refill; kCodeNotReady (nothing consumed) when
//         those bits may not hold the code;
//     void fast_taken(uint32_t codes)
//         the codes the fast path read.
template <class Codes>
concept ReadsAfterLiteral = requires(Codes& codes) {
    { codes.fast_code_after_literal() } -> std::same_as<uint32_t>;
};

template <class Codes>
concept FastCodes = requires(Codes& codes) {
    { codes.fast_budget() } -> std::same_as<uint32_t>;
    { codes.fast_code() } -> std::same_as<uint32_t>;
    { codes.fast_position(0u) } -> std::same_as<uint32_t>;
    codes.fast_taken(0u);
};

// The fast path of decode_window: codes within the budget, up to `stop`,
// the run's bound.  A match that copy_match cannot copy in place is left
// in length and source, for the byte copy after the run; a refused code
// sets `refused`.  Where the output has reached.
template <class Codes>
LOOP_INLINE uint8_t* decode_fast(Codes& codes, uint8_t* window, uint8_t* out, const uint8_t* stop,
                                 uint32_t dictSize, uint32_t lengthOffset, uint32_t* length, uint32_t* source,
                                 bool* refused)
{
    const uint32_t wrap = dictSize - 1u;
    // Each code writes one byte or more, so the output limit also bounds
    // the codes: with `limit` at most the budget ahead of the first byte,
    // and no further than the bound, a literal needs one test.  The codes
    // read are the bytes written less what matches wrote beyond one byte.
    uint8_t* const first = out;
    const uint32_t budget = codes.fast_budget();
    const uint32_t room = static_cast<uint32_t>(stop - out);
    const uint8_t* const limit = out + (budget < room ? budget : room);
    const uint32_t limitAt = in_place_limit(static_cast<uint32_t>(stop - window), dictSize);
    uint32_t matchBytesBeyondOne = 0;
    uint32_t unwritten = 0;   // a match left for the byte copy was read too
    while (out < limit) {
        uint32_t code = codes.fast_code();
        if (code <= 0xFF) {
            *out++ = static_cast<uint8_t>(code);
            if constexpr (!ReadsAfterLiteral<Codes>) {
                continue;
            } else {
                // Literals mostly come in runs: the next code is read from
                // the bits the literal left, and only then is a refill
                // needed.
                if (out == limit)
                    break;
                code = codes.fast_code_after_literal();
                if (code <= 0xFF) {
                    *out++ = static_cast<uint8_t>(code);
                    continue;
                }
                if (code == kCodeNotReady)
                    continue;
            }
        }
        const uint32_t at = static_cast<uint32_t>(out - window);
        const uint32_t d = code == kCodeRefused ? kCodeRefused : codes.fast_position(at);
        if (__builtin_expect(d == kCodeRefused, 0)) {
            *refused = true;
            break;
        }
        const uint32_t matchLength = code - lengthOffset;
        const uint32_t from = (at - d - 1u) & wrap;
        if (!copies_in_place(at, from, matchLength, limitAt, dictSize)) {
            *length = matchLength;
            *source = from;
            unwritten = 1;
            break;
        }
        copy_match(window, at, from, matchLength);
        out += matchLength;
        matchBytesBeyondOne += matchLength - 1;
    }
    codes.fast_taken(static_cast<uint32_t>(out - first) - matchBytesBeyondOne + unwritten);
    return out;
}

// Decodes codes until the member's size is reached or its data is refused
// (the member's fault then recorded).  False when a flush ended the member.  A code
// whose bits run past the member's packed data is refused and not
// written: a literal, or a match with its position.  A match is cut at the member's
// size: what would run past it is neither counted nor written.
//
// The codes go in runs: a run ends where the ring fills or the member's
// size is reached, so that each byte is tested against one bound.  A match
// that reaches the bound, whose source wraps, or that ends too near the
// ring's end for copy_match, is copied byte by byte after the run.
//
// Built into run_window, so that the codes object there stays a local
// whose fields can live in registers.
template <class Codes>
LOOP_INLINE bool decode_window(LzhInstance* inst, Codes& codes, uint32_t lengthOffset, uint32_t* written)
{
    uint8_t* const window = inst->member.window;
    const uint32_t size = inst->hdr.originalSize;
    const uint32_t dictSize = inst->member.dictSize;
    const uint32_t wrap = dictSize - 1u;
    uint32_t pos = inst->member.windowPos;
    uint32_t done = inst->member.decodedCount;
    bool flushed = true;
    bool refused = false;

    while (done < size && !refused) {
        uint8_t* out = window + pos;
        uint32_t room = dictSize - pos;
        uint8_t* const stop = out + (size - done < room ? size - done : room);
        const uint32_t runStart = done - pos;   // decodedCount at window index 0
        const uint32_t limitAt = in_place_limit(static_cast<uint32_t>(stop - window), dictSize);
        uint32_t length = 0;                    // a match left for after the run
        uint32_t source = 0;
        do {
            if constexpr (FastCodes<Codes>) {
                out = decode_fast(codes, window, out, stop, dictSize, lengthOffset, &length, &source, &refused);
                if (refused || length != 0 || out == stop)
                    break;
            }
            const uint32_t at = static_cast<uint32_t>(out - window);
            uint32_t code = codes.code(at, runStart + at);
            if (code <= 0xFF) {
                if (__builtin_expect(codes.past_end(), 0)) {
                    refused = true;
                    break;
                }
                *out++ = static_cast<uint8_t>(code);
                continue;
            }
            uint32_t d = code == kCodeRefused ? kCodeRefused : codes.position(at, runStart + at);
            if (d == kCodeRefused || codes.past_end()) {
                refused = true;
                break;
            }
            length = code - lengthOffset;
            source = (at - d - 1u) & wrap;
            if (copies_in_place(at, source, length, limitAt, dictSize)) {
                copy_match(window, at, source, length);
                out += length;
                length = 0;
                continue;
            }
            break;
        } while (out < stop);

        done = runStart + static_cast<uint32_t>(out - window);
        pos = static_cast<uint32_t>(out - window);
        if (length != 0) {
            if (length > size - done)
                length = size - done;
            done += length;
            flushed = copy_match_wrapping(inst, &pos, source, length, written);
        } else if (pos == dictSize) {
            flushed = flush_window(inst, written);
            pos = 0;
        }
        if (!flushed)
            break;
    }
    inst->member.windowPos = pos;
    inst->member.decodedCount = done;
    if (refused)
        record_refusal(inst, codes.past_end());
    codes.store();
    return flushed;
}

// The loop over a member with a codes type built from the instance: the
// window loop of one method family.
template <class Codes>
bool run_window(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written)
{
    Codes codes(inst);
    return decode_window(inst, codes, lengthOffset, written);
}

#endif
