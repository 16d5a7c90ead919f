// How a name's bytes split into the character values a text field carries,
// for the listing (which emits them) and the header reader (which joins a
// directory text to a name), and where a name's directory separators are.
#ifndef VU_DOV_CATALOGUE_NAME_TEXT_H
#define VU_DOV_CATALOGUE_NAME_TEXT_H

#include <stdint.h>

// The character of a text field that starts at text[*at], and *at moved
// past it, as Shift_JIS makes characters: a lead byte (0x81-0x9F,
// 0xE0-0xFC) with a byte after it is a two-byte character, high byte
// first; every other byte of 0x20 and above (ASCII, 0x80, the half-width
// katakana 0xA0-0xDF, 0xFD-0xFF) is one character.  A byte below 0x20
// starts a two-byte character too, unless it is the field's last byte.
uint16_t NextCharacter(const uint8_t* text, uint32_t length, uint32_t* at);

// The length of the UTF-8 sequence of a character above U+007F at
// text[at], of text[0, length): 2, 3 or 4, with the character's value in
// *value; or 0 where the bytes are no such sequence (an overlong form, a
// surrogate, a value above U+10FFFF, a stray continuation byte, a cut
// sequence).
uint32_t Utf8SequenceLength(const uint8_t* text, uint32_t length, uint32_t at, uint32_t* value);

// Whether text[0, length) is valid UTF-8 with at least one character
// above U+007F.  Such a name's separators go by its UTF-8 characters: no
// byte of a UTF-8 character is 0x2F or 0x5C, so every such byte is one.
bool IsUtf8BeyondAscii(const uint8_t* text, uint32_t length);

// Whether the last character of text[0, length) is a backslash: by UTF-8
// characters (`utf8`) its last byte is one, by Shift_JIS characters its
// last character as NextCharacter splits them, so that a 0x5C that is the
// second byte of a two-byte character does not count.
bool EndsInBackslashAs(const uint8_t* text, uint32_t length, bool utf8);

// True when the last character of `name` is a backslash, by the characters
// of the whole name (UTF-8 where IsUtf8BeyondAscii, else Shift_JIS).  A
// directory entry's name ends so.
bool EndsInBackslash(const char* name);

#endif
