/*
 * Splits name bytes into Shift_JIS or UTF-8 characters, so that a 0x5C byte inside a two-byte
 * character is not taken for a separator. EndsInBackslash picks the encoding from the whole name:
 * pure ASCII, or one malformed UTF-8 sequence, sends it to the Shift_JIS walk. No state is kept
 * between calls.
 */
#include "name_text.h"

#include <string.h>

namespace {

bool IsShiftJisLead(uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace

uint16_t NextCharacter(const uint8_t* text, uint32_t length, uint32_t* at)
{
    uint8_t first = text[(*at)++];
    // Needs *at below length on entry; a lead byte in last place is returned alone, so nothing
    // past the end is read.
    if (*at == length)
        return first;
    if (first >= 0x20 && !IsShiftJisLead(first))
        return first;
    return static_cast<uint16_t>(first << 8 | text[(*at)++]);
}

uint32_t Utf8SequenceLength(const uint8_t* text, uint32_t length, uint32_t at, uint32_t* value)
{
    uint8_t lead = text[at];
    uint32_t size = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (size == 0 || size > length - at)
        return 0;
    // The mask keeps the lead's value bits: E3 81 82 gives 3, then 0xC1, then 0x3042.
    uint32_t c = lead & (0x7Fu >> size);
    for (uint32_t k = 1; k < size; ++k) {
        uint8_t next = text[at + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (next & 0x3F);
    }
    // Indexed by size: E0 80 AF decodes to 0x2F, below 0x800, and is refused.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[size] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    *value = c;
    return size;
}

bool IsUtf8BeyondAscii(const uint8_t* text, uint32_t length)
{
    bool beyond = false;
    for (uint32_t at = 0; at < length;) {
        if (text[at] < 0x80) {
            ++at;
            continue;
        }
        uint32_t value = 0;
        uint32_t size = Utf8SequenceLength(text, length, at, &value);
        if (size == 0)
            return false;
        beyond = true;
        at += size;
    }
    return beyond;
}

bool EndsInBackslashAs(const uint8_t* text, uint32_t length, bool utf8)
{
    if (utf8)
        return length != 0 && text[length - 1] == '\\';
    // Walks from the front because the last byte alone is ambiguous: 83 5C yields 0x835C, no
    // backslash. Empty text leaves 0, hence false.
    uint16_t last = 0;
    for (uint32_t at = 0; at < length;)
        last = NextCharacter(text, length, &at);
    return last == '\\';
}

bool EndsInBackslash(const char* name)
{
    const uint8_t* text = reinterpret_cast<const uint8_t*>(name);
    uint32_t length = static_cast<uint32_t>(strlen(name));
    return EndsInBackslashAs(text, length, IsUtf8BeyondAscii(text, length));
}
