/*
 * Keeps one line of progress per member on a terminal. Start stores the name and draws 0, Update
 * redraws only when the percentage changes, and Finish moves to the next line; none of them writes
 * when the stream is no terminal or the bar is not wanted. Draw asks for the width each time, so a
 * resized window is followed.
 */
#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace lzhview {
namespace {

unsigned TerminalColumns(FILE* f)
{
    struct winsize ws;
    if (ioctl(fileno(f), TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20)
        return ws.ws_col;
    return 80;
}

// The code point of the UTF-8 sequence at s[i], advancing i.
uint32_t NextCodePoint(const std::string& s, size_t& i)
{
    unsigned char c = static_cast<unsigned char>(s[i++]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The lead byte keeps 5, 4 or 3 payload bits: for 0xE3, extra is 2 and the mask 0x0F leaves 3.
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (; extra > 0 && i < s.size(); --extra)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

bool IsWide(uint32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// The tail of `name` that fits `columns`, with "..." in front when cut.
std::string FitName(const std::string& name, size_t columns)
{
    if (DisplayWidth(name) <= columns)
        return name;
    size_t start = 0;
    // The 3 is the width of the dots. Each step drops a whole character, so the tail never starts
    // inside a UTF-8 sequence.
    while (start < name.size() && DisplayWidth(name.substr(start)) + 3 > columns) {
        ++start;
        while (start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80)
            ++start;
    }
    return "..." + name.substr(start);
}

}  // namespace

size_t DisplayWidth(const std::string& utf8)
{
    size_t width = 0;
    for (size_t i = 0; i < utf8.size();)
        width += IsWide(NextCodePoint(utf8, i)) ? 2 : 1;
    return width;
}

ProgressBar::ProgressBar(FILE* terminal, bool wanted)
    : out_(terminal), enabled_(wanted && isatty(fileno(terminal)) != 0)
{
}

void ProgressBar::Start(const std::string& name)
{
    name_ = name;
    last_ = -1;
    drawing_ = enabled_;
    if (drawing_)
        Draw(0);
}

void ProgressBar::Update(uint32_t percent)
{
    if (drawing_ && static_cast<int>(percent) != last_)
        Draw(percent);
}

void ProgressBar::Finish()
{
    if (drawing_)
        fputc('\n', out_);
    // Later Update calls draw nothing until the next Start.
    drawing_ = false;
}

// "name  [#########...........]  45%", fitted to the terminal's width.
void ProgressBar::Draw(uint32_t percent)
{
    if (percent > 100)
        percent = 100;
    last_ = static_cast<int>(percent);
    const unsigned barWidth = 24;
    unsigned columns = TerminalColumns(out_);
    // Bar, brackets, spaces and percentage take 33 columns; reserving 34 keeps one free, so 80
    // columns leave 46 for the name.
    size_t room = columns > barWidth + 10 ? columns - barWidth - 10 : 10;
    std::string bar(barWidth, '.');
    for (unsigned i = 0; i < barWidth * percent / 100; ++i)
        bar[i] = '#';
    fprintf(out_, "\r%s  [%s] %3u%%\033[K", FitName(name_, room).c_str(), bar.c_str(), percent);
    fflush(out_);
}

}  // namespace lzhview
