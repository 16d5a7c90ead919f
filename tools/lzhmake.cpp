// lzhmake: writes an LZH archive of files with the project's own archive
// writer and encoders.  It makes the bundled sample archive and archives
// for trying lzhview; it is no general archiver (no updates, no
// wildcards).  A directory adds the files under it, in sorted order, with
// their paths.  Each file is read and packed a piece at a time straight
// into the archive, whose header is written again once the sizes and the
// CRC are known, so memory does not grow with the input.  An archive on
// standard output (ARCHIVE "-") is made in an unnamed temporary file
// first, then copied out.
//
//   lzhmake ARCHIVE [OPTIONS] FILE [[OPTIONS] FILE...]
//
// Options hold for every FILE after them until changed, except --name,
// which names the next FILE only.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/archive_writer.h"
#include "lib/byte_stream.h"
#include "lib/crc16.h"
#include "lib/pack_methods.h"

namespace {

using lzhtools::Bytes;

const char kUsage[] =
    "Usage: lzhmake ARCHIVE [OPTIONS] FILE [[OPTIONS] FILE...]\n"
    "Writes an LZH archive of the FILEs with the project's archive writer and\n"
    "encoders.  Options hold for every FILE after them until changed:\n"
    "  -m, --method M   lh0 or lz4 (stored), lh1, lh2, lh3, lh4, lh5, lh6, lh7,\n"
    "                   lhx, lzs, lz5 (default lh5)\n"
    "  -l, --level N    header level 0, 1, 2 or 3 (default 1)\n"
    "  -s, --system C   originating system byte of levels 1 to 3: M (MS-DOS),\n"
    "                   U (UNIX) or any other character (default M)\n"
    "  -t, --time T     modification time \"YYYY-MM-DD HH:MM:SS\" (default: the\n"
    "                   file's); levels 0 and 1 keep it as a DOS date-time,\n"
    "                   levels 2 and 3 as UNIX time (T read as UTC)\n"
    "and for the next FILE only:\n"
    "  -n, --name NAME  the member's name instead of FILE: its bytes as given,\n"
    "                   '/' between directories\n"
    "and for the whole run:\n"
    "  -f, --force      replace an ARCHIVE that exists (without it, refused)\n"
    "A FILE that is a directory adds every file under it, in sorted order,\n"
    "named by its path (below NAME when --name is given).  ARCHIVE - writes\n"
    "the archive to standard output.\n"
    "A level-0 header holds a path of at most 233 bytes, a level-1 header a\n"
    "file name of at most 230 (its directories go apart); a longer name is\n"
    "refused.  Files are read and packed a piece at a time, up to the 4 GiB - 1\n"
    "bytes of a member.\n";

struct Settings {
    const lzhtools::PackMethod* method = lzhtools::FindPackMethod("-lh5-");
    uint8_t level = 1;
    uint8_t system = 'M';
    bool hasTime = false;
    struct tm time = {};
};

// The archive being written, removed when lzhmake fails.
std::string outputPath;

[[noreturn]] void Fail(const std::string& message)
{
    fprintf(stderr, "lzhmake: %s\n", message.c_str());
    if (!outputPath.empty())
        unlink(outputPath.c_str());
    exit(2);
}

// A file read in pieces, counting its bytes and their CRC-16.
class FileSource : public lzhtools::ByteSource {
public:
    FileSource(int fd, const std::string& path) : fd_(fd), path_(path) {}
    size_t Read(uint8_t* to, size_t max) override
    {
        ssize_t n;
        do
            n = read(fd_, to, max);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            Fail(path_ + ": " + strerror(errno));
        size += static_cast<uint64_t>(n);
        if (size > UINT32_MAX)
            Fail(path_ + ": too large for an LZH member (more than 4 GiB - 1 bytes)");
        crc = lzhtools::Crc16(to, static_cast<size_t>(n), crc);
        return static_cast<size_t>(n);
    }
    uint64_t size = 0;
    uint16_t crc = 0;

private:
    int fd_;
    std::string path_;
};

// A file without a name in $TMPDIR (or /tmp), for an archive bound for
// standard output: written in place like a file, copied out at the end.
int UnnamedFile()
{
    const char* tmpdir = getenv("TMPDIR");
    std::string dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string pattern = dir + "/lzhmake-XXXXXX";
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0)
            unlink(pattern.c_str());
    }
    if (fd < 0)
        Fail("cannot make a temporary file in " + dir + ": " + strerror(errno));
    return fd;
}

// The archive's file: a new one, or with `force` one that replaces what
// is there; "-" an unnamed one for standard output.
int CreateArchive(const std::string& path, bool force)
{
    if (path == "-")
        return UnnamedFile();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | (force ? O_TRUNC : O_EXCL) | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST)
        Fail(path + " exists (use -f to replace it)");
    if (fd < 0)
        Fail(path + ": " + strerror(errno));
    outputPath = path;
    return fd;
}

// Copies the unnamed archive file `fd` (of `size` bytes) to standard
// output.
void CopyToStandardOutput(int fd, uint64_t size)
{
    std::vector<uint8_t> piece(1u << 16);
    for (uint64_t at = 0; at < size;) {
        ssize_t n = pread(fd, piece.data(), piece.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail(std::string("cannot read the temporary file: ") + strerror(n < 0 ? errno : EIO));
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(STDOUT_FILENO, piece.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                Fail(std::string("cannot write standard output: ") + strerror(w < 0 ? errno : ENOSPC));
            done += w;
        }
        at += static_cast<uint64_t>(n);
    }
}

// The archive file: written in order, a header written again in place.
class ArchiveFile {
public:
    ArchiveFile(const std::string& path, bool force) : path_(path == "-" ? "standard output" : path)
    {
        fd_ = CreateArchive(path, force);
        toStandardOutput_ = path == "-";
    }
    uint64_t offset() const { return offset_; }
    void Write(const uint8_t* bytes, size_t count)
    {
        WriteAt(bytes, count, offset_);
        offset_ += count;
    }
    void WriteAt(const uint8_t* bytes, size_t count, uint64_t at)
    {
        for (size_t done = 0; done < count;) {
            ssize_t n = pwrite(fd_, bytes + done, count - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                Fail(path_ + ": cannot write it: " + strerror(n < 0 ? errno : ENOSPC));
            done += static_cast<size_t>(n);
        }
    }
    void Close()
    {
        if (toStandardOutput_)
            CopyToStandardOutput(fd_, offset_);
        if (close(fd_) != 0)
            Fail(path_ + ": cannot write it: " + strerror(errno));
        outputPath.clear();
    }

private:
    std::string path_;
    int fd_ = -1;
    bool toStandardOutput_ = false;
    uint64_t offset_ = 0;
};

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
// (local time for a DOS date-time, UTC seconds for levels 2 and 3).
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
    if (m.level >= 2)
        m.unixTime = static_cast<uint32_t>(seconds);
    else
        m.dosDateTime = lzhtools::DosDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                              tm.tm_sec);
}

// The name into the header: level 0 keeps the whole path in the name
// field (with backslashes); levels 1 to 3 put the directories into a
// directory extended header (0xFF after each) and the file name into the
// name field (level 1) or a file-name extended header (levels 2 and 3).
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
    if (m.level >= 2)
        m.ext.push_back(lzhtools::FileNameExt(file));
    else
        m.name = file;
    if (!dirs.empty())
        m.ext.push_back(lzhtools::DirectoryExt(dirs));
}

// The longest name a header of the level holds in its name field, for
// the message.
std::string NameLimit(const lzhtools::Member& m)
{
    if (m.level >= 2)
        return m.level == 2 ? "a level-2 header holds at most 65535 bytes" : "a level-3 header holds at most 1 MiB";
    return "a level-" + std::to_string(m.level) + " header holds a name of at most " +
           std::to_string(255 - m.tail) + " bytes" + (m.level == 0 ? " with its directories" : "") +
           "; level 2 (-l 2) holds longer ones";
}

// Writes one member: its header, its data packed a piece at a time, then
// the header again with the sizes and the CRC.
void AppendMember(ArchiveFile& archive, const std::string& path, const std::string& name, const Settings& s)
{
    lzhtools::Member m;
    m.level = s.level;
    m.method = s.method->name;
    m.system = s.system;
    m.originalSize = 0;
    m.crc = 0;
    SetName(m, name);
    SetTime(m, s, path);
    if (!lzhtools::HeaderFits(m))
        Fail(path + ": the name '" + name + "' is too long: " + NameLimit(m));
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(path + ": " + strerror(errno));
    uint64_t headerAt = archive.offset();
    lzhtools::Bytes header = lzhtools::MemberHeader(m, 0);
    archive.Write(header.data(), header.size());
    uint64_t packed = 0;
    FileSource in(fd, path);
    s.method->pack(in, [&](const uint8_t* bytes, size_t count) {
        archive.Write(bytes, count);
        packed += count;
    });
    close(fd);
    // Levels 0/1 count the extended headers in the packed size.
    uint64_t extBytes = m.level >= 2 ? 0 : header.size() - (2u + header[0]);
    if (packed + extBytes > UINT32_MAX)
        Fail(path + ": packed, too large for an LZH member (more than 4 GiB - 1 bytes)");
    m.originalSize = static_cast<uint32_t>(in.size);
    m.crc = in.crc;
    lzhtools::Bytes final = lzhtools::MemberHeader(m, static_cast<uint32_t>(packed));
    archive.WriteAt(final.data(), final.size(), headerAt);
}

// One file to put into the archive: its path, its member name and the
// options that hold for it.
struct Input {
    std::string path;
    std::string name;
    Settings settings;
};

// The names in the directory `path`, sorted by their bytes, without "."
// and "..".
std::vector<std::string> SortedEntries(const std::string& path)
{
    DIR* d = opendir(path.c_str());
    if (d == nullptr)
        Fail(path + ": " + strerror(errno));
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Adds `path` as member `name`: a file as it is; a directory as every
// file under it, in sorted order, each named by its path below `name`.
// Symbolic links are followed to files, not into directories (a link
// could lead back up); anything else is refused.
void AddInput(const std::string& path, const std::string& name, const Settings& s, std::vector<Input>& inputs,
              bool top = true)
{
    struct stat st;
    if ((top ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        Fail(path + ": " + strerror(errno));
    if (!top && S_ISLNK(st.st_mode)) {
        if (stat(path.c_str(), &st) != 0)
            Fail(path + ": " + strerror(errno));
        if (S_ISDIR(st.st_mode)) {
            fprintf(stderr, "lzhmake: %s: a link to a directory, not followed\n", path.c_str());
            return;
        }
    }
    if (S_ISREG(st.st_mode)) {
        inputs.push_back(Input{path, name, s});
        return;
    }
    if (!S_ISDIR(st.st_mode))
        Fail(path + ": neither a file nor a directory");
    std::string dir = path, prefix = name;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    for (const std::string& entry : SortedEntries(dir))
        AddInput(dir + "/" + entry, prefix.empty() ? entry : prefix + "/" + entry, s, inputs, false);
}

const lzhtools::PackMethod* MethodNamed(const std::string& option)
{
    if (const lzhtools::PackMethod* m = lzhtools::FindPackMethod("-" + option + "-"))
        return m;
    Fail("no method '" + option + "' (lh0, lz4, lh1, lh2, lh3, lh4, lh5, lh6, lh7, lhx, lzs, lz5)");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0) {
        fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string output = argv[1];
    if (output.size() > 1 && output[0] == '-')
        Fail("the ARCHIVE comes first, then the options and FILEs (not " + output + ")");
    std::vector<Input> inputs;
    bool force = false;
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
            if (value != "0" && value != "1" && value != "2" && value != "3")
                Fail("header level must be 0, 1, 2 or 3");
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
        } else if (arg == "-f" || arg == "--force") {
            force = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            Fail("unknown option " + arg);
        } else {
            AddInput(arg, nextName.empty() ? arg : nextName, s, inputs);
            nextName.clear();
        }
    }
    if (inputs.empty())
        Fail("no FILE to put into " + output);
    ArchiveFile archive(output, force);
    for (const Input& in : inputs)
        AppendMember(archive, in.path, in.name, in.settings);
    const uint8_t endMark = 0;
    archive.Write(&endMark, 1);
    archive.Close();
    return 0;
}
