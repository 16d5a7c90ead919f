/*
 * Decodes names from the front, since a final 0x5C byte alone may be half a character.
 */
#include "name_text.h"

#include <string.h>

uint16_t NextCharacter(const uint8_t* text, uint32_t length, uint32_t* at)
{
    // Needs *at below length on entry.
    uint8_t first = text[(*at)++];
    if ((first >= 0x20 && first <= 0x7F) || *at == length)
        return first;
    return static_cast<uint16_t>(first << 8 | text[(*at)++]);
}

bool EndsInBackslash(const char* name)
{
    const uint8_t* text = reinterpret_cast<const uint8_t*>(name);
    uint32_t length = static_cast<uint32_t>(strlen(name));
    uint16_t last = 0;
    for (uint32_t at = 0; at < length;)
        last = NextCharacter(text, length, &at);
    // Bytes 83 5C give 0x835C, so no match; an empty name leaves 0.
    return last == '\\';
}
