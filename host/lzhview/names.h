// Member names as the filter delivers them, and as lzhview shows and
// writes them.  The filter hands a text field over as 16-bit character
// values, as Shift_JIS makes characters: a lead byte (0x81-0x9F,
// 0xE0-0xFC) with a byte after it is a two-byte character (high byte
// first), every other byte of 0x20 and above is one (half-width katakana
// among them), a byte below 0x20 starts a two-byte character unless it is
// the field's last.  Backslashes separate the directories of a path (the
// filter turns every separator of the archive into one): in Shift_JIS
// those that are whole characters, a 0x5C that is the second byte of a
// two-byte character being part of it; in a name that is UTF-8 beyond
// ASCII every 0x5C byte, as the filter takes it too.
#ifndef LZHVIEW_NAMES_H
#define LZHVIEW_NAMES_H

#include <stdint.h>

#include <string>
#include <vector>

namespace lzhview {

using CharValues = std::vector<uint16_t>;

// Functions named Append... add their text to the end of `out`, so that a
// listing assembles its rows without a string per field.

// The character values of a text of bytes, as the filter makes them.
CharValues CharValuesOf(const std::string& bytes);

// The bytes the character values stand for, in order.
void AppendBytes(std::string& out, const CharValues& chars);
std::string BytesOf(const CharValues& chars);

// How the bytes of names are read (--encoding): Auto takes a name that is
// valid UTF-8 and not plain ASCII as UTF-8, every other as code page 932,
// as the filter reads the name's separators.
enum class NameEncoding { Auto, Cp932, Utf8, Latin1 };

// The choice for the whole run; Auto until set.
void SetNameEncoding(NameEncoding encoding);

// The encoding a name is read in under that choice (never Auto).
NameEncoding EncodingOf(const CharValues& chars);

// The bytes of each path component, split at separators ('\\' and '/'):
// in code page 932 at separator characters (a 0x5C second byte belongs
// to its character), in UTF-8 and Latin-1 at every separator byte.  Empty
// components are kept, so that a leading separator shows as a first
// empty component.
std::vector<std::string> RawComponents(const CharValues& chars);

// One component's bytes as UTF-8, read in `encoding` (not Auto): code
// page 932 where the bytes are valid in it, UTF-8 where they are valid
// UTF-8, Latin-1's printable characters; every other byte, and every
// control byte, written as \xHH.  Printable ASCII stays as it is.
std::string DisplayComponent(const std::string& bytes, NameEncoding encoding);

// The components as they are shown and written: RawComponents, each read
// by DisplayComponent in the name's encoding, or as bytes with `raw`.
std::vector<std::string> ShownComponents(const CharValues& chars, bool raw);
// The same from the name's RawComponents, `parts`, where the caller has them.
std::vector<std::string> ShownComponents(const CharValues& chars, const std::vector<std::string>& parts, bool raw);

// The name in the form used to pick members on the command line, and as
// listings show it and extraction writes it: components joined with '/',
// ShownComponents joined with '/'.
void AppendMatchName(std::string& out, const CharValues& chars, bool raw);
std::string MatchName(const CharValues& chars, bool raw);

// The name as lzhview shows it: with `raw`, the bytes exactly as the filter
// delivered them; otherwise the components as UTF-8, joined with '/'.
void AppendDisplayName(std::string& out, const CharValues& chars, bool raw);

// Lowercase hex of the bytes.
void AppendHex(std::string& out, const std::string& bytes);

}  // namespace lzhview

#endif
