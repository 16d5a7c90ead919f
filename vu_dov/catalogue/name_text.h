// How a name's bytes split into the character values a text field carries,
// for the listing (which emits them) and the header reader (which joins a
// directory text to a name).
#ifndef VU_DOV_CATALOGUE_NAME_TEXT_H
#define VU_DOV_CATALOGUE_NAME_TEXT_H

#include <stdint.h>

// The character of a text field that starts at text[*at], and *at moved
// past it: a byte 0x20-0x7F is one character; any other byte starts a
// two-byte character, high byte first, unless it is the field's last byte.
uint16_t NextCharacter(const uint8_t* text, uint32_t length, uint32_t* at);

// True when the last character of `name`, read as the listing reads a
// text field, is a backslash; a 0x5C that is the second byte of a
// two-byte character does not count.  A directory entry's name ends so.
bool EndsInBackslash(const char* name);

#endif
