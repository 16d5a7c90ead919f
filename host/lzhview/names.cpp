#include "names.h"

#include <errno.h>
#include <iconv.h>
#include <stdio.h>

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

// One component's bytes as UTF-8 (see DisplayComponent).
void AppendDisplayComponent(std::string& out, const std::string& bytes)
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

}  // namespace

CharValues CharValuesOf(const std::string& bytes)
{
    CharValues chars;
    for (size_t at = 0; at < bytes.size();) {
        uint8_t first = static_cast<uint8_t>(bytes[at++]);
        bool single = (first >= 0x20 && first <= 0x7F) || at == bytes.size();
        chars.push_back(single ? first : static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(bytes[at++])));
    }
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

std::vector<std::string> RawComponents(const CharValues& chars)
{
    std::vector<std::string> parts(1);
    for (uint16_t c : chars) {
        if (IsSeparator(c)) {
            parts.emplace_back();
            continue;
        }
        AppendCharBytes(parts.back(), c);
    }
    return parts;
}

std::string DisplayComponent(const std::string& bytes)
{
    std::string out;
    AppendDisplayComponent(out, bytes);
    return out;
}

void AppendMatchName(std::string& out, const CharValues& chars, bool raw)
{
    // A component's printable ASCII characters go to `out` as they are
    // until one that is not; from there on the component is collected in
    // `part` and decoded as a whole (the converter's characters need not
    // be the filter's).
    std::string part;
    for (uint16_t c : chars) {
        if (IsSeparator(c)) {
            AppendDisplayComponent(out, part);
            part.clear();
            out.push_back('/');
        } else if (raw || (part.empty() && IsPrintableAscii(c))) {
            AppendCharBytes(out, c);
        } else {
            AppendCharBytes(part, c);
        }
    }
    AppendDisplayComponent(out, part);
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
