// The sliding-window loop as a template over a method's codes type (see
// decoders/code_readers.h), so that each method family runs it with its
// own code and position readers inlined (no call per code), its hot state
// in locals that go back to the decoders' parts when the loop ends.
#ifndef VU_DOV_EXTRACT_WINDOW_LOOP_H
#define VU_DOV_EXTRACT_WINDOW_LOOP_H

#include <stdint.h>

#include <concepts>

#include "../decoders/code_readers.h"
#include "../decoders/match_copy.h"
#include "extract_parts.h"
#include "window_writes.h"

static_assert(kMatchCopyOverrun <= kDecodeSlackBytes, "the decoding buffer's slack holds a match's overrun");

// The bytes that a codes type's matches copy before their length is
// tested: its own kMatchHeadBytes, where it names one.
template <class Codes>
constexpr uint32_t MatchHeadBytes()
{
    if constexpr (requires { Codes::kMatchHeadBytes; })
        return Codes::kMatchHeadBytes;
    else
        return kMatchHeadBytes;
}

// A codes type may also offer a fast path, for the stretches where the
// end tests cannot fire:
//     uint32_t FastBudget()
//         how many codes from here surely lie within the bytes fetched and
//         need no other test (within one block, say): 0 when none;
//     uint32_t FastCode(), uint32_t FastPosition(uint32_t windowPos)
//         Code() and Position() without those tests, for that many codes;
//         kCodeRefused where the codes themselves break the format (a walk
//         that no code of its length makes), which ends the member;
//     uint32_t FastCodeAfterLiteral()   (optional)
//         FastCode() right after a literal, from the bits the literal
//         left, without a refill; kCodeNotReady (nothing consumed) when
//         those bits may not hold the code;
//     void FastTaken(uint32_t codes)
//         the codes the fast path read.
template <class Codes>
concept ReadsAfterLiteral = requires(Codes& codes) {
    { codes.FastCodeAfterLiteral() } -> std::same_as<uint32_t>;
};

template <class Codes>
concept FastCodes = requires(Codes& codes) {
    { codes.FastBudget() } -> std::same_as<uint32_t>;
    { codes.FastCode() } -> std::same_as<uint32_t>;
    { codes.FastPosition(0u) } -> std::same_as<uint32_t>;
    codes.FastTaken(0u);
};

// Or a fast path that takes the codes by their table entries, each entry
// looked up before the refill for the code after it:
//     uint32_t FastBudget(), void FastTaken(uint32_t codes),
//     uint32_t FastPosition(uint32_t windowPos)
//         as above;
//     uint32_t FastStart()
//         the table entry of the first code;
//     static bool IsLiteral(uint32_t entry), uint8_t Literal(uint32_t entry)
//         whether an entry holds a literal, and which;
//     uint32_t TakeLiteral(uint32_t entry)
//         takes a literal's code; the entry of the code after it;
//     static bool HoldsLength(uint32_t entry), uint32_t Symbol(uint32_t entry)
//         whether an entry that holds no literal holds a match's length
//         symbol (256 and up), and which; the others lead to longer codes;
//     uint32_t TakeLengthAndPosition(uint32_t entry)
//         takes the length symbol's code and the position after it, as
//         FastPosition() gives it;
//     uint32_t TakeCode(uint32_t entry)
//         takes the longer code an entry leads to: a literal (0-255), a
//         length symbol, or kCodeRefused;
//     uint32_t NextEntry()
//         the entry of the code after a position or TakeCode()'s literal.
template <class Codes>
concept LooksAhead = requires(Codes& codes) {
    { codes.FastBudget() } -> std::same_as<uint32_t>;
    codes.FastTaken(0u);
    { codes.FastPosition(0u) } -> std::same_as<uint32_t>;
    { codes.FastStart() } -> std::same_as<uint32_t>;
    { Codes::IsLiteral(0u) } -> std::same_as<bool>;
    { Codes::Literal(0u) } -> std::same_as<uint8_t>;
    { codes.TakeLiteral(0u) } -> std::same_as<uint32_t>;
    { Codes::HoldsLength(0u) } -> std::same_as<bool>;
    { Codes::Symbol(0u) } -> std::same_as<uint32_t>;
    { codes.TakeLengthAndPosition(0u) } -> std::same_as<uint32_t>;
    { codes.TakeCode(0u) } -> std::same_as<uint32_t>;
    { codes.NextEntry() } -> std::same_as<uint32_t>;
};

// What a fast path has written and read: `out`, and the bytes that its
// matches wrote beyond one, and a match read but left for the byte copy,
// so that the codes read follow from the bytes written.
struct FastRun {
    uint8_t* out;
    uint32_t matchBytesBeyondOne;
    uint32_t unwritten;

    uint32_t CodesFrom(const uint8_t* first) const
    {
        return static_cast<uint32_t>(out - first) - matchBytesBeyondOne + unwritten;
    }
};

// A match that a fast path read, its length code `code` and its position
// d (kCodeRefused sets `refused`): copied when it ends before `stop`, else
// left in length and distance (1 to dictSize, `wrap` being dictSize - 1)
// for the byte copy after the run.  False when the run ends here.
template <class Codes>
LOOP_INLINE bool TakeFastMatch(FastRun& run, uint32_t code, uint32_t d, uint8_t* stop, uint32_t wrap,
                               uint32_t lengthOffset, uint32_t* length, uint32_t* distance, bool* refused)
{
    if (__builtin_expect(d == kCodeRefused, 0)) {
        *refused = true;
        return false;
    }
    const uint32_t matchLength = code - lengthOffset;
    const uint32_t back = (d & wrap) + 1u;
    if (__builtin_expect(matchLength > static_cast<uint32_t>(stop - run.out), 0)) {
        *length = matchLength;
        *distance = back;
        run.unwritten = 1;
        return false;
    }
    CopyMatch<MatchHeadBytes<Codes>()>(run.out, back, matchLength);
    run.out += matchLength;
    run.matchBytesBeyondOne += matchLength - 1;
    return true;
}

// The fast path of DecodeWindow for LooksAhead codes, as DecodeFast below
// but by table entries: a literal's entry is looked up from the bits the
// code before it left, and the refill comes after, so that neither the
// refill nor a match's copy lies on the chain from one code's lookup to
// the next.
template <class Codes>
LOOP_INLINE uint8_t* DecodeAhead(Codes& codes, uint8_t* out, uint8_t* stop, uint32_t wrap, uint32_t lengthOffset,
                                 uint32_t* length, uint32_t* distance, bool* refused)
{
    const uint32_t budget = codes.FastBudget();
    const uint32_t room = static_cast<uint32_t>(stop - out);
    const uint8_t* const limit = out + (budget < room ? budget : room);
    if (out == limit)
        return out;
    uint8_t* const first = out;
    FastRun run = {out, 0, 0};
    uint32_t entry = codes.FastStart();
    do {
        if (Codes::IsLiteral(entry)) {
            *run.out++ = Codes::Literal(entry);
            entry = codes.TakeLiteral(entry);
            continue;
        }
        uint32_t code;
        uint32_t d;
        if (__builtin_expect(Codes::HoldsLength(entry), 1)) {
            code = Codes::Symbol(entry);
            d = codes.TakeLengthAndPosition(entry);
        } else {
            code = codes.TakeCode(entry);
            if (code <= 0xFF) {
                *run.out++ = static_cast<uint8_t>(code);
                entry = codes.NextEntry();
                continue;
            }
            d = code == kCodeRefused ? kCodeRefused : codes.FastPosition(0);
        }
        entry = codes.NextEntry();
        if (!TakeFastMatch<Codes>(run, code, d, stop, wrap, lengthOffset, length, distance, refused))
            break;
    } while (run.out < limit);
    codes.FastTaken(run.CodesFrom(first));
    return run.out;
}

// The fast path of DecodeWindow: codes within the budget, up to `stop`,
// the run's bound.  A match that runs past it is left in length and
// distance (1 to dictSize, `wrap` being dictSize - 1), for the byte copy
// after the run; a refused code sets
// `refused`.  Where the output has reached.  `window` is where index 0 of
// the window lies.
template <class Codes>
LOOP_INLINE uint8_t* DecodeFast(Codes& codes, uint8_t* window, uint8_t* out, uint8_t* stop, uint32_t wrap,
                                 uint32_t lengthOffset, uint32_t* length, uint32_t* distance, bool* refused)
{
    // Each code writes one byte or more, so the output limit also bounds
    // the codes: with `limit` at most the budget ahead of the first byte,
    // and no further than the bound, a literal needs one test.  The codes
    // read are the bytes written less what matches wrote beyond one byte.
    uint8_t* const first = out;
    const uint32_t budget = codes.FastBudget();
    const uint32_t room = static_cast<uint32_t>(stop - out);
    const uint8_t* const limit = out + (budget < room ? budget : room);
    FastRun run = {out, 0, 0};
    while (run.out < limit) {
        uint32_t code = codes.FastCode();
        if (code <= 0xFF) {
            *run.out++ = static_cast<uint8_t>(code);
            if constexpr (!ReadsAfterLiteral<Codes>) {
                continue;
            } else {
                // Literals mostly come in runs: the next code is read from
                // the bits the literal left, and only then is a refill
                // needed.
                if (run.out == limit)
                    break;
                code = codes.FastCodeAfterLiteral();
                if (code <= 0xFF) {
                    *run.out++ = static_cast<uint8_t>(code);
                    continue;
                }
                if (code == kCodeNotReady)
                    continue;
            }
        }
        const uint32_t d = code == kCodeRefused ? kCodeRefused
                                                : codes.FastPosition(static_cast<uint32_t>(run.out - window));
        if (!TakeFastMatch<Codes>(run, code, d, stop, wrap, lengthOffset, length, distance, refused))
            break;
    }
    codes.FastTaken(run.CodesFrom(first));
    return run.out;
}

// Decodes codes until the member's size is reached or its data is refused
// (the member's fault then recorded).  False when a flush ended the member.  A code
// whose bits run past the member's packed data is refused and not
// written: a literal, or a match with its position.  A match is cut at the member's
// size: what would run past it is neither counted nor written.
//
// The codes go in runs: a run ends where the window fills or the member's
// size is reached, so that each byte is tested against one bound.  A match
// that runs past the bound is copied byte by byte after the run.
//
// Built into RunWindow, so that the codes object there stays a local
// whose fields can live in registers.
template <class Codes>
LOOP_INLINE bool DecodeWindow(const ExtractParts& x, Codes& codes, uint32_t lengthOffset, uint32_t* written)
{
    MemberWindow* const member = x.member;
    const uint32_t size = x.hdr->originalSize;
    const uint32_t dictSize = member->dictSize;
    // A position reaches at most a ring back: -lh4-'s code can name up to
    // 8191 bytes back in its 4096-byte ring, which wraps to the same byte.
    const uint32_t wrap = dictSize - 1u;
    uint32_t pos = member->windowPos;
    uint32_t done = member->decodedCount;
    bool flushed = true;
    bool refused = false;

    while (done < size && !refused) {
        uint8_t* const window = member->windowStart;
        uint8_t* out = window + pos;
        const uint32_t room = dictSize - pos;
        uint8_t* const stop = out + (size - done < room ? size - done : room);
        const uint32_t runStart = done - pos;   // decodedCount at window index 0
        uint32_t length = 0;                    // a match left for after the run
        uint32_t distance = 0;
        do {
            if constexpr (LooksAhead<Codes>)
                out = DecodeAhead(codes, out, stop, wrap, lengthOffset, &length, &distance, &refused);
            else if constexpr (FastCodes<Codes>)
                out = DecodeFast(codes, window, out, stop, wrap, lengthOffset, &length, &distance, &refused);
            if constexpr (LooksAhead<Codes> || FastCodes<Codes>) {
                if (refused || length != 0 || out == stop)
                    break;
            }
            const uint32_t at = static_cast<uint32_t>(out - window);
            uint32_t code = codes.Code(at, runStart + at);
            if (code <= 0xFF) {
                if (__builtin_expect(codes.PastEnd(), 0)) {
                    refused = true;
                    break;
                }
                *out++ = static_cast<uint8_t>(code);
                continue;
            }
            uint32_t d = code == kCodeRefused ? kCodeRefused : codes.Position(at, runStart + at);
            if (d == kCodeRefused || codes.PastEnd()) {
                refused = true;
                break;
            }
            length = code - lengthOffset;
            distance = (d & wrap) + 1u;
            if (length <= static_cast<uint32_t>(stop - out)) {
                CopyMatch<MatchHeadBytes<Codes>()>(out, distance, length);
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
            flushed = CopyMatchSlowly(x, &pos, distance, length, written);
        } else if (pos == dictSize) {
            flushed = FlushWindow(x, written);
            pos = 0;
        }
        if (!flushed)
            break;
    }
    member->windowPos = pos;
    member->decodedCount = done;
    if (refused)
        RecordRefusal(member, x.decoder.bits, x.decoder.tables, codes.PastEnd());
    codes.Store();
    return flushed;
}

// The loop over a member with a codes type built from the decoders'
// parts: the window loop of one method family.
//
// Each loop's entry sits 16 bytes into a 64-byte line (the 16 bytes before
// it are padding, never run), wherever the linker puts the code before it,
// so that its branches and jump targets keep their offsets within the
// cache lines.  Moved by 16 or 32 bytes, the same loop runs up to 3%
// slower or faster, which would hide (or fake) a change of that size
// elsewhere; at 16 bytes in, it runs as fast as at the best place the
// linker gave it.
template <class Codes>
__attribute__((aligned(64), patchable_function_entry(16, 16)))
bool RunWindow(const ExtractParts& x, uint32_t lengthOffset, uint32_t* written)
{
    Codes codes(x.decoder);
    return DecodeWindow(x, codes, lengthOffset, written);
}

#endif
