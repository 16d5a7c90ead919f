#include "names.h"

#include <errno.h>
#include <iconv.h>
#include <stdio.h>

#include "vu_dov/catalogue/name_text.h"

namespace lzhview {
namespace {

bool IsSeparator(uint16_t c)
{
    return c == '\\' || c == '/';
}

// The one or two bytes a character value stands for (high byte first).
void AppendCharBytes(std::string& out, uint16_t c)
{
    if (c > 0xFF)
        out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
}

void AppendEscaped(std::string& out, uint8_t byte)
{
    char text[5];
    snprintf(text, sizeof text, "\\x%02X", byte);
    out += text;
}

bool IsControl(uint8_t byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// Printable ASCII reads the same in code page 932 and in UTF-8: a name made
// of it needs no converter, which is then never opened.
bool IsPrintableAscii(unsigned value)
{
    return value >= 0x20 && value < 0x7F;
}

// The code page 932 converter, opened once; null when the C library has no
// such conversion, and then every byte above 0x7F is escaped.
iconv_t ShiftJisToUtf8()
{
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    return cd;
}

// Converts bytes[begin, end) (no control bytes) as far as they are valid
// Shift_JIS; returns where conversion stopped.
size_t ConvertRun(const std::string& bytes, size_t begin, size_t end, std::string& out)
{
    iconv_t cd = ShiftJisToUtf8();
    if (cd == reinterpret_cast<iconv_t>(-1))
        return begin;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data()) + begin;
    size_t inLeft = end - begin;
    while (inLeft != 0) {
        char buffer[256];
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG)
            break;
    }
    return static_cast<size_t>(in - bytes.data());
}

// One component's bytes from code page 932 (see DisplayComponent).
void AppendCp932Component(std::string& out, const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (IsPrintableAscii(b)) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        if (IsControl(b)) {
            AppendEscaped(out, b);
            ++i;
            continue;
        }
        // A byte above 0x7F: the converter takes it and the rest of the
        // run up to a control byte (a second byte may be ASCII).
        size_t end = i;
        while (end < bytes.size() && !IsControl(static_cast<uint8_t>(bytes[end])))
            ++end;
        size_t stop = ConvertRun(bytes, i, end, out);
        if (stop < end) {
            // Not valid Shift_JIS here: show that byte and go on after it.
            AppendEscaped(out, static_cast<uint8_t>(bytes[stop]));
            ++stop;
        }
        i = stop;
    }
}

// The length of the UTF-8 sequence of a character above U+007F at
// bytes[at] (Utf8SequenceLength), 0 where there is none; `control` tells
// a C1 control (U+0080-U+009F), which is valid UTF-8.
size_t Utf8Sequence(const std::string& bytes, size_t at, bool* control)
{
    uint32_t value = 0;
    const uint8_t* text = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t length = Utf8SequenceLength(text, static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(at), &value);
    *control = value < 0xA0;
    return length;
}

// One component's bytes as UTF-8 already: valid sequences as they are,
// every other byte above 0x7F escaped, and the bytes of a C1 control too
// (a control never reaches a terminal or a file name).
void AppendUtf8Component(std::string& out, const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        bool control = false;
        size_t length = b < 0x80 ? 0 : Utf8Sequence(bytes, i, &control);
        if (IsPrintableAscii(b)) {
            out.push_back(static_cast<char>(b));
            ++i;
        } else if (length != 0 && control) {
            for (size_t k = 0; k < length; ++k)
                AppendEscaped(out, static_cast<uint8_t>(bytes[i + k]));
            i += length;
        } else if (length != 0) {
            out.append(bytes, i, length);
            i += length;
        } else {
            AppendEscaped(out, b);
            ++i;
        }
    }
}

// One component's bytes from Latin-1 (ISO 8859-1): 0xA0-0xFF are
// U+00A0-U+00FF; the C1 controls 0x80-0x9F are escaped like the others.
void AppendLatin1Component(std::string& out, const std::string& bytes)
{
    for (unsigned char b : bytes) {
        if (IsPrintableAscii(b)) {
            out.push_back(static_cast<char>(b));
        } else if (b >= 0xA0) {
            out.push_back(static_cast<char>(0xC0 | b >> 6));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        } else {
            AppendEscaped(out, b);
        }
    }
}

void AppendDisplayComponent(std::string& out, const std::string& bytes, NameEncoding encoding)
{
    switch (encoding) {
    case NameEncoding::Utf8: AppendUtf8Component(out, bytes); break;
    case NameEncoding::Latin1: AppendLatin1Component(out, bytes); break;
    default: AppendCp932Component(out, bytes); break;
    }
}

bool AllPrintableAscii(const CharValues& chars)
{
    for (uint16_t c : chars)
        if (!IsPrintableAscii(c))
            return false;
    return true;
}

// How names are read, for the whole run (--encoding).
NameEncoding gNameEncoding = NameEncoding::Auto;

}  // namespace

CharValues CharValuesOf(const std::string& bytes)
{
    // Split as the filter splits a text field, by its own rule.
    const uint8_t* text = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    CharValues chars;
    chars.reserve(length);
    for (uint32_t at = 0; at < length;)
        chars.push_back(NextCharacter(text, length, &at));
    return chars;
}

void AppendBytes(std::string& out, const CharValues& chars)
{
    for (uint16_t c : chars)
        AppendCharBytes(out, c);
}

std::string BytesOf(const CharValues& chars)
{
    std::string out;
    AppendBytes(out, chars);
    return out;
}

void SetNameEncoding(NameEncoding encoding)
{
    gNameEncoding = encoding;
}

NameEncoding EncodingOf(const CharValues& chars)
{
    if (gNameEncoding != NameEncoding::Auto)
        return gNameEncoding;
    if (AllPrintableAscii(chars))
        return NameEncoding::Cp932;
    // The filter's own test: where it is true, the filter too went by
    // UTF-8 characters to find the name's separators.
    const std::string bytes = BytesOf(chars);
    const uint8_t* text = reinterpret_cast<const uint8_t*>(bytes.data());
    return IsUtf8BeyondAscii(text, static_cast<uint32_t>(bytes.size())) ? NameEncoding::Utf8 : NameEncoding::Cp932;
}

std::vector<std::string> RawComponents(const CharValues& chars)
{
    std::vector<std::string> parts(1);
    if (EncodingOf(chars) == NameEncoding::Cp932) {
        for (uint16_t c : chars) {
            if (IsSeparator(c))
                parts.emplace_back();
            else
                AppendCharBytes(parts.back(), c);
        }
        return parts;
    }
    // In a single-byte text or UTF-8, every separator byte is one, also
    // where the filter joined it to the byte before into one character.
    for (char b : BytesOf(chars)) {
        if (IsSeparator(static_cast<uint8_t>(b)))
            parts.emplace_back();
        else
            parts.back().push_back(b);
    }
    return parts;
}

std::string DisplayComponent(const std::string& bytes, NameEncoding encoding)
{
    std::string out;
    AppendDisplayComponent(out, bytes, encoding);
    return out;
}

std::vector<std::string> ShownComponents(const CharValues& chars, bool raw)
{
    return ShownComponents(chars, RawComponents(chars), raw);
}

std::vector<std::string> ShownComponents(const CharValues& chars, const std::vector<std::string>& parts, bool raw)
{
    std::vector<std::string> shown = parts;
    // Printable ASCII (most names) reads the same in every encoding.
    if (!raw && !AllPrintableAscii(chars)) {
        NameEncoding encoding = EncodingOf(chars);
        for (std::string& p : shown)
            p = DisplayComponent(p, encoding);
    }
    return shown;
}

void AppendMatchName(std::string& out, const CharValues& chars, bool raw)
{
    // Printable ASCII (most names) reads the same in every encoding.
    if (AllPrintableAscii(chars)) {
        for (uint16_t c : chars) {
            if (IsSeparator(c))
                out.push_back('/');
            else
                out.push_back(static_cast<char>(c));
        }
        return;
    }
    std::vector<std::string> parts = ShownComponents(chars, raw);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            out.push_back('/');
        out += parts[i];
    }
}

std::string MatchName(const CharValues& chars, bool raw)
{
    std::string out;
    AppendMatchName(out, chars, raw);
    return out;
}

void AppendDisplayName(std::string& out, const CharValues& chars, bool raw)
{
    if (raw)
        AppendBytes(out, chars);
    else
        AppendMatchName(out, chars, false);
}

void AppendHex(std::string& out, const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
}

}  // namespace lzhview
