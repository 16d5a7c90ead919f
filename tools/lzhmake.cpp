// lzhmake: writes an LZH archive of files with the project's own archive
// writer and encoders.  It makes the bundled sample archive and archives
// for trying lzhview; it is no general archiver (no updates, no wildcards,
// directories are not walked).
//
//   lzhmake ARCHIVE [OPTIONS] FILE [[OPTIONS] FILE...]
//
// Options hold for every FILE after them until changed, except --name,
// which names the next FILE only.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/adaptive_encoder.h"
#include "lib/archive_writer.h"
#include "lib/larc_encoder.h"
#include "lib/lh3_encoder.h"
#include "lib/lh5_encoder.h"

namespace {

using lzhtools::Bytes;

const char kUsage[] =
    "Usage: lzhmake ARCHIVE [OPTIONS] FILE [[OPTIONS] FILE...]\n"
    "Writes an LZH archive of the FILEs with the project's archive writer and\n"
    "encoders.  Options hold for every FILE after them until changed:\n"
    "  -m, --method M   lh0 or lz4 (stored), lh1, lh2, lh3, lh4, lh5, lh6, lh7,\n"
    "                   lzs, lz5 (default lh5)\n"
    "  -l, --level N    header level 0, 1 or 2 (default 1)\n"
    "  -s, --system C   originating system byte of levels 1 and 2: M (MS-DOS),\n"
    "                   U (UNIX) or any other character (default M)\n"
    "  -t, --time T     modification time \"YYYY-MM-DD HH:MM:SS\" (default: the\n"
    "                   file's); levels 0 and 1 keep it as a DOS date-time,\n"
    "                   level 2 as UNIX time (T read as UTC)\n"
    "and for the next FILE only:\n"
    "  -n, --name NAME  the member's name instead of FILE: its bytes as given,\n"
    "                   '/' between directories\n";

struct Method {
    const char* option;
    const char* name;
    Bytes (*pack)(const Bytes& data);
};

Bytes Stored(const Bytes& data)
{
    return data;
}

Bytes PackLh5(const Bytes& data)
{
    return lzhtools::EncodeLh5(data);
}

Bytes PackLh6(const Bytes& data)
{
    return lzhtools::EncodeLh5(data, lzhtools::Lh6Options());
}

Bytes PackLh7(const Bytes& data)
{
    return lzhtools::EncodeLh5(data, lzhtools::Lh7Options());
}

Bytes PackLh4(const Bytes& data)
{
    return lzhtools::EncodeLh5(data, lzhtools::Lh4Options());
}

Bytes PackLh3(const Bytes& data)
{
    return lzhtools::EncodeLh3(data);
}

Bytes PackLh1(const Bytes& data)
{
    return lzhtools::EncodeLh1(data);
}

Bytes PackLh2(const Bytes& data)
{
    return lzhtools::EncodeLh2(data);
}

Bytes PackLzs(const Bytes& data)
{
    return lzhtools::EncodeLzs(data);
}

Bytes PackLz5(const Bytes& data)
{
    return lzhtools::EncodeLz5(data);
}

const Method kMethods[] = {
    {"lh0", "-lh0-", Stored},
    {"lz4", "-lz4-", Stored},
    {"lh1", "-lh1-", PackLh1},
    {"lh2", "-lh2-", PackLh2},
    {"lh3", "-lh3-", PackLh3},
    {"lh4", "-lh4-", PackLh4},
    {"lh5", "-lh5-", PackLh5},
    {"lh6", "-lh6-", PackLh6},
    {"lh7", "-lh7-", PackLh7},
    {"lzs", "-lzs-", PackLzs},
    {"lz5", "-lz5-", PackLz5},
};

struct Settings {
    const Method* method = &kMethods[6];   // -lh5-
    uint8_t level = 1;
    uint8_t system = 'M';
    bool hasTime = false;
    struct tm time = {};
};

[[noreturn]] void Fail(const std::string& message)
{
    fprintf(stderr, "lzhmake: %s\n", message.c_str());
    exit(2);
}

bool ReadFile(const std::string& path, Bytes& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

struct tm ParseTime(const std::string& text)
{
    struct tm tm = {};
    int y, mo, d, h, mi, s;
    if (sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6 || y < 1980 || y > 2107 ||
        mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
        Fail("bad time '" + text + "' (YYYY-MM-DD HH:MM:SS, 1980-2107)");
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return tm;
}

// The member's time: the option's, else the file's modification time
// (local time for a DOS date-time, UTC seconds for level 2).
void SetTime(lzhtools::Member& m, const Settings& s, const std::string& path)
{
    struct tm tm = s.time;
    time_t seconds = 0;
    if (s.hasTime) {
        seconds = timegm(&tm);
    } else {
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            Fail(path + ": " + strerror(errno));
        seconds = st.st_mtime;
        localtime_r(&seconds, &tm);
    }
    if (m.level == 2)
        m.unixTime = static_cast<uint32_t>(seconds);
    else
        m.dosDateTime = lzhtools::DosDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                              tm.tm_sec);
}

// The name into the header: level 0 keeps the whole path in the name
// field (with backslashes); levels 1 and 2 put the directories into a
// directory extended header (0xFF after each) and the file name into the
// name field (level 1) or a file-name extended header (level 2).
void SetName(lzhtools::Member& m, const std::string& name)
{
    size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string dirs = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    if (m.level == 0) {
        m.name = name;
        for (char& c : m.name)
            if (c == '/')
                c = '\\';
        m.tail = lzhtools::kTailCrc;
        return;
    }
    for (char& c : dirs)
        if (c == '/')
            c = static_cast<char>(0xFF);
    if (m.level == 2)
        m.ext.push_back(lzhtools::FileNameExt(file));
    else
        m.name = file;
    if (!dirs.empty())
        m.ext.push_back(lzhtools::DirectoryExt(dirs));
}

lzhtools::Member MakeMember(const std::string& path, const std::string& name, const Settings& s)
{
    Bytes data;
    if (!ReadFile(path, data))
        Fail(path + ": cannot read it");
    if (data.size() > UINT32_MAX - 1)
        Fail(path + ": too large for an LZH member");
    lzhtools::Member m;
    m.level = s.level;
    m.method = s.method->name;
    m.system = s.system;
    m.original = data;
    m.packed = s.method->pack(data);
    SetName(m, name);
    SetTime(m, s, path);
    return m;
}

const Method* MethodNamed(const std::string& option)
{
    for (const Method& m : kMethods)
        if (option == m.option)
            return &m;
    Fail("no method '" + option + "' (lh0, lz4, lh1, lh2, lh3, lh4, lh5, lh6, lh7, lzs, lz5)");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0) {
        fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string output = argv[1];
    lzhtools::Archive archive;
    Settings s;
    std::string nextName;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        bool takesValue = arg == "-m" || arg == "--method" || arg == "-l" || arg == "--level" || arg == "-s" ||
                          arg == "--system" || arg == "-t" || arg == "--time" || arg == "-n" || arg == "--name";
        if (takesValue && i + 1 >= argc)
            Fail("option " + arg + " needs a value");
        std::string value = takesValue ? argv[++i] : "";
        if (arg == "-m" || arg == "--method") {
            s.method = MethodNamed(value);
        } else if (arg == "-l" || arg == "--level") {
            if (value != "0" && value != "1" && value != "2")
                Fail("header level must be 0, 1 or 2");
            s.level = static_cast<uint8_t>(value[0] - '0');
        } else if (arg == "-s" || arg == "--system") {
            if (value.size() != 1)
                Fail("the system is one character");
            s.system = static_cast<uint8_t>(value[0]);
        } else if (arg == "-t" || arg == "--time") {
            s.time = ParseTime(value);
            s.hasTime = true;
        } else if (arg == "-n" || arg == "--name") {
            nextName = value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            Fail("unknown option " + arg);
        } else {
            archive.members.push_back(MakeMember(arg, nextName.empty() ? arg : nextName, s));
            nextName.clear();
        }
    }
    if (archive.members.empty())
        Fail("no FILE to put into " + output);
    Bytes bytes = lzhtools::WriteArchive(archive);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        Fail(output + ": cannot write it");
    return 0;
}
