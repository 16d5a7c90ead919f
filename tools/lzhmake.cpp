// lzhmake: writes an LZH archive of files with the project's own archive
// writer and encoders.  It makes the bundled sample archive and archives
// for trying lzhview; it is no general archiver (no updates, no
// wildcards).  A directory adds itself as a directory member and
// everything under it, in sorted order, with their paths; a symbolic link
// is kept as a link (a -lhd- member named `name|target`).  For the UNIX
// system (the default) levels 1 to 3 carry each member's mode, owner and
// time in the Unix extended headers.  Each file is read and packed a piece
// at a time straight into the archive, whose header is written again once
// the sizes and the CRC are known, so memory does not grow with the input;
// a file that packing does not shrink is stored (-lh0-) instead.  An
// archive on standard output (ARCHIVE "-") is made in an unnamed temporary
// file first, then copied out.
//
//   lzhmake [OPTIONS] ARCHIVE [OPTIONS] FILE... [-- FILE...]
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
    "Usage: lzhmake [OPTIONS] ARCHIVE [OPTIONS] FILE... [-- FILE...]\n"
    "Writes an LZH archive of the FILEs with the project's archive writer and\n"
    "encoders.  The first word that is no option names the ARCHIVE; options may\n"
    "stand anywhere before \"--\", after which every word is a FILE.  Options hold\n"
    "for every FILE after them until changed:\n"
    "  -m, --method M   lh0 or lz4 (stored), lh1, lh2, lh3, lh4, lh5, lh6, lh7,\n"
    "                   lhx, lzs, lz5 (default lh5); a file that M does not\n"
    "                   shrink is stored as lh0\n"
    "      --keep-method  pack with M even where the packed data are no smaller\n"
    "  -l, --level N    header level 0, 1, 2 or 3 (default 1)\n"
    "  -s, --system C   originating system byte of levels 1 to 3: U (UNIX, the\n"
    "                   default), M (MS-DOS) or any other character; for U the\n"
    "                   headers of levels 1 to 3 keep each member's mode, owner\n"
    "                   and UNIX time\n"
    "      --no-mode-owner  leave the mode and the owner out (the time stays), so\n"
    "                   that the archive comes out the same whoever makes it\n"
    "  -t, --time T     modification time \"YYYY-MM-DD HH:MM:SS\" (default: the\n"
    "                   file's); levels 0 and 1 keep it as a DOS date-time as\n"
    "                   given (a level-1 UNIX time beside it reads T as local\n"
    "                   time), levels 2 and 3 as UNIX time (T read as UTC)\n"
    "and for the next FILE only:\n"
    "  -n, --name NAME  the member's name instead of FILE: its bytes as given,\n"
    "                   '/' between directories\n"
    "and for the whole run:\n"
    "  -f, --force      replace an ARCHIVE that exists (without it, refused)\n"
    "  -h, --help       this text\n"
    "      --version    the version\n"
    "A FILE that is a directory adds a directory member and everything under it,\n"
    "in sorted order, named by its path (below NAME when --name is given); a\n"
    "symbolic link becomes a link member, NAME|TARGET.  ARCHIVE - writes the\n"
    "archive to standard output.\n"
    "A time that a header cannot hold (a DOS date-time 1980 to 2107, a UNIX time\n"
    "1970 to 2106) is stored as the nearest one it holds, with a warning.\n"
    "A level-0 header holds a path of at most 233 bytes, a level-1 header a\n"
    "file name of at most 230 (its directories go apart); a longer name is\n"
    "refused.  Files are read and packed a piece at a time, up to the 4 GiB - 1\n"
    "bytes of a member.\n";

struct Settings {
    const lzhtools::PackMethod* method = lzhtools::FindPackMethod("-lh5-");
    bool keepMethod = false;
    bool modeAndOwner = true;
    uint8_t level = 1;
    uint8_t system = 'U';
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
    // Back to the file's start, to read it again.
    void Rewind()
    {
        if (lseek(fd_, 0, SEEK_SET) != 0)
            Fail(path_ + ": " + strerror(errno));
        size = 0;
        crc = 0;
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

// The archive file, written in order through a buffer of
// kBufferedBytes, so that a small member costs no write of its own; a
// header is written again in place (in the buffer while it is there), and
// the end can be taken back to an earlier offset (a member stored after
// all).
class ArchiveFile {
public:
    ArchiveFile(const std::string& path, bool force) : path_(path == "-" ? "standard output" : path)
    {
        fd_ = CreateArchive(path, force);
        toStandardOutput_ = path == "-";
    }
    uint64_t offset() const { return bufferedFrom_ + buffer_.size(); }
    void Write(const uint8_t* bytes, size_t count)
    {
        if (buffer_.size() + count > kBufferedBytes)
            Flush();
        if (count >= kBufferedBytes) {
            WriteOut(bytes, count, bufferedFrom_);
            bufferedFrom_ += count;
            return;
        }
        buffer_.insert(buffer_.end(), bytes, bytes + count);
    }
    void WriteAt(const uint8_t* bytes, size_t count, uint64_t at)
    {
        if (at >= bufferedFrom_ && at + count <= offset()) {
            std::copy(bytes, bytes + count, buffer_.begin() + static_cast<std::ptrdiff_t>(at - bufferedFrom_));
            return;
        }
        Flush();
        WriteOut(bytes, count, at);
    }
    // Takes the archive back to `at`: what follows goes there.
    void TruncateTo(uint64_t at)
    {
        if (at >= bufferedFrom_) {
            buffer_.resize(static_cast<size_t>(at - bufferedFrom_));
            return;
        }
        buffer_.clear();
        bufferedFrom_ = at;
        truncated_ = true;
    }
    void Close()
    {
        Flush();
        if (truncated_ && ftruncate(fd_, static_cast<off_t>(bufferedFrom_)) != 0)
            Fail(path_ + ": cannot write it: " + strerror(errno));
        if (toStandardOutput_)
            CopyToStandardOutput(fd_, bufferedFrom_);
        if (close(fd_) != 0)
            Fail(path_ + ": cannot write it: " + strerror(errno));
        outputPath.clear();
    }

private:
    static constexpr size_t kBufferedBytes = 256u << 10;

    void Flush()
    {
        WriteOut(buffer_.data(), buffer_.size(), bufferedFrom_);
        bufferedFrom_ += buffer_.size();
        buffer_.clear();
    }
    void WriteOut(const uint8_t* bytes, size_t count, uint64_t at)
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

    std::string path_;
    int fd_ = -1;
    bool toStandardOutput_ = false;
    bool truncated_ = false;
    uint64_t bufferedFrom_ = 0;   // the archive offset of buffer_[0]
    std::vector<uint8_t> buffer_;
};

struct tm ParseTime(const std::string& text)
{
    struct tm tm = {};
    int y, mo, d, h, mi, s;
    if (sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6 || y < 1980 || y > 2107 ||
        mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        Fail("bad time '" + text + "' (YYYY-MM-DD HH:MM:SS, 1980-2107)");
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return tm;
}

// What a DOS date-time and a 32-bit UNIX time can hold.
constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;
constexpr int64_t kLastUnixSecond = UINT32_MAX;   // 2106-02-07 06:28:15 UTC

// A time outside what its header holds is clamped to the nearest one it
// does; the first such time is reported, the rest go without a word.
void WarnClampedOnce(const std::string& path, const char* what)
{
    static bool warned = false;
    if (warned)
        return;
    warned = true;
    fprintf(stderr, "lzhmake: warning: %s: its time lies outside %s: stored as the nearest time it holds "
                    "(other such times likewise, without a word)\n", path.c_str(), what);
}

uint32_t UnixTimeField(int64_t seconds, const std::string& path)
{
    if (seconds >= 0 && seconds <= kLastUnixSecond)
        return static_cast<uint32_t>(seconds);
    WarnClampedOnce(path, "the UNIX time of a header (1970 to 2106)");
    return seconds < 0 ? 0 : UINT32_MAX;
}

uint32_t DosDateTimeField(const struct tm& tm, const std::string& path)
{
    int year = tm.tm_year + 1900;
    if (year >= kFirstDosYear && year <= kLastDosYear)
        return lzhtools::DosDateTime(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    WarnClampedOnce(path, "a DOS date-time (1980 to 2107)");
    return year < kFirstDosYear ? lzhtools::DosDateTime(kFirstDosYear, 1, 1)
                                : lzhtools::DosDateTime(kLastDosYear, 12, 31, 23, 59, 58);
}

// One entry to put into the archive: its path, its member name, what it
// is (as lstat says), a link's target, and the options that hold for it.
struct Input {
    std::string path;
    std::string name;
    struct stat st;
    std::string linkTarget;
    Settings settings;
};

bool IsUnix(const Settings& s)
{
    return s.system == 'U' && s.level >= 1;
}

// The member's time: the option's, else the entry's modification time.
// Levels 0 and 1 keep a DOS date-time (local time; -t gives its fields),
// levels 2 and 3 the UNIX time (-t read as UTC); a Unix level-1 member
// also the same instant as UNIX time in an extended header.
void SetTime(lzhtools::Member& m, const Input& in)
{
    const Settings& s = in.settings;
    struct tm tm = s.time;
    int64_t seconds;
    if (s.hasTime) {
        seconds = m.level >= 2 ? timegm(&tm) : mktime(&tm);
        tm = s.time;
    } else {
        time_t mtime = in.st.st_mtime;
        seconds = mtime;
        localtime_r(&mtime, &tm);
    }
    if (m.level >= 2) {
        m.unixTime = UnixTimeField(seconds, in.path);
        return;
    }
    m.dosDateTime = DosDateTimeField(tm, in.path);
    if (IsUnix(s))
        m.ext.push_back(lzhtools::UnixTimeExt(UnixTimeField(seconds, in.path)));
}

// A Unix member's mode (type and permission bits) and owner, in their
// extended headers; an owner that 16 bits cannot hold is left out rather
// than stored wrong.
void SetUnixAttributes(lzhtools::Member& m, const Input& in)
{
    if (!IsUnix(in.settings) || !in.settings.modeAndOwner)
        return;
    m.ext.push_back(lzhtools::UnixModeExt(static_cast<uint16_t>(in.st.st_mode)));
    if (in.st.st_uid <= UINT16_MAX && in.st.st_gid <= UINT16_MAX)
        m.ext.push_back(lzhtools::UnixOwnerExt(static_cast<uint16_t>(in.st.st_uid), static_cast<uint16_t>(in.st.st_gid)));
}

// The name into the header: level 0 keeps the whole path in the name
// field (with backslashes); levels 1 to 3 put the directories into a
// directory extended header (0xFF after each) and the file name into the
// name field (level 1) or a file-name extended header (levels 2 and 3).
// `suffix` follows the file name (a link's "|target").  A directory's
// name ends with '/': all of it is directories, its file name empty.
void SetName(lzhtools::Member& m, const std::string& name, const std::string& suffix)
{
    size_t slash = name.rfind('/');
    std::string file = (slash == std::string::npos ? name : name.substr(slash + 1)) + suffix;
    std::string dirs = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    if (m.level == 0) {
        m.name = dirs + file;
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

// The header of the entry, with its sizes and CRC still 0; a directory or
// a link as a member without data (-lhd-).
lzhtools::Member HeaderFor(const Input& in)
{
    const Settings& s = in.settings;
    lzhtools::Member m;
    m.level = s.level;
    m.system = s.system;
    m.originalSize = 0;
    m.crc = 0;
    const bool directory = S_ISDIR(in.st.st_mode), link = S_ISLNK(in.st.st_mode);
    m.method = directory || link ? "-lhd-" : s.method->name;
    if (directory)
        m.attribute = 0x10;
    SetName(m, directory ? in.name + "/" : in.name, link ? "|" + in.linkTarget : "");
    SetUnixAttributes(m, in);
    SetTime(m, in);
    if (!lzhtools::HeaderFits(m))
        Fail(in.path + ": the name '" + in.name + "' is too long: " + NameLimit(m));
    return m;
}

// Packs the open file `fd` with `method` into the archive after the
// member's header; the packed size.  `in` counts the bytes read and their
// CRC.
uint64_t PackData(ArchiveFile& archive, const lzhtools::PackMethod& method, FileSource& in)
{
    uint64_t packed = 0;
    method.pack(in, [&](const uint8_t* bytes, size_t count) {
        archive.Write(bytes, count);
        packed += count;
    });
    return packed;
}

// Writes one member: its header, its data packed a piece at a time, then
// the header again with the sizes and the CRC.  Data that packing does not
// shrink are written again, stored, unless the method is to be kept.
void AppendMember(ArchiveFile& archive, const Input& input)
{
    lzhtools::Member m = HeaderFor(input);
    uint64_t headerAt = archive.offset();
    lzhtools::Bytes header = lzhtools::MemberHeader(m, 0);
    archive.Write(header.data(), header.size());
    if (m.method == "-lhd-")
        return;
    int fd = open(input.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(input.path + ": " + strerror(errno));
    const lzhtools::PackMethod* method = input.settings.method;
    FileSource in(fd, input.path);
    uint64_t packed = PackData(archive, *method, in);
    if (!method->stored && !input.settings.keepMethod && packed >= in.size) {
        archive.TruncateTo(headerAt + header.size());
        in.Rewind();
        method = lzhtools::FindPackMethod("-lh0-");
        m.method = method->name;
        packed = PackData(archive, *method, in);
    }
    close(fd);
    // Levels 0/1 count the extended headers in the packed size.
    uint64_t extBytes = m.level >= 2 ? 0 : header.size() - (2u + header[0]);
    if (packed + extBytes > UINT32_MAX)
        Fail(input.path + ": packed, too large for an LZH member (more than 4 GiB - 1 bytes)");
    m.originalSize = static_cast<uint32_t>(in.size);
    m.crc = in.crc;
    lzhtools::Bytes final = lzhtools::MemberHeader(m, static_cast<uint32_t>(packed));
    archive.WriteAt(final.data(), final.size(), headerAt);
}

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

std::string LinkTarget(const std::string& path, const struct stat& st)
{
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
        ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            Fail(path + ": " + strerror(errno));
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// A member name as written: without leading "/" and "./" (a member names
// a path inside the archive), directories without a trailing '/'.
std::string MemberName(std::string name)
{
    for (;;) {
        if (name.rfind("/", 0) == 0)
            name.erase(0, 1);
        else if (name.rfind("./", 0) == 0)
            name.erase(0, 2);
        else
            break;
    }
    if (name == ".")
        name.clear();
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

// Adds `path` as member `name`: a file as it is; a symbolic link as a
// link to its target; a directory as a directory member (none for the
// archive's top, an empty name) and everything under it, in sorted order,
// each named by its path below `name`.  Anything else (a device, a pipe,
// a socket) is refused on the command line and passed over, with a
// warning, inside a directory.
void AddInput(const std::string& path, const std::string& name, const Settings& s, std::vector<Input>& inputs,
              bool top = true)
{
    Input in{path, MemberName(name), {}, "", s};
    if (lstat(path.c_str(), &in.st) != 0)
        Fail(path + ": " + strerror(errno));
    if (S_ISLNK(in.st.st_mode)) {
        in.linkTarget = LinkTarget(path, in.st);
    } else if (!S_ISREG(in.st.st_mode) && !S_ISDIR(in.st.st_mode)) {
        if (top)
            Fail(path + ": neither a file, a directory nor a symbolic link");
        fprintf(stderr, "lzhmake: %s: neither a file, a directory nor a symbolic link: left out\n", path.c_str());
        return;
    }
    if (in.name.empty() && !S_ISDIR(in.st.st_mode))
        Fail(path + ": no member name for it");
    if (!in.name.empty())
        inputs.push_back(in);
    if (!S_ISDIR(in.st.st_mode))
        return;
    std::string dir = path;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    for (const std::string& entry : SortedEntries(dir))
        AddInput(dir + "/" + entry, in.name.empty() ? entry : in.name + "/" + entry, s, inputs, false);
}

const lzhtools::PackMethod* MethodNamed(const std::string& option)
{
    if (const lzhtools::PackMethod* m = lzhtools::FindPackMethod("-" + option + "-"))
        return m;
    Fail("no method '" + option + "' (lh0, lz4, lh1, lh2, lh3, lh4, lh5, lh6, lh7, lhx, lzs, lz5)");
}

// The options that take a value, by both their names.
bool TakesValue(const std::string& option)
{
    for (const char* o : {"-m", "--method", "-l", "--level", "-s", "--system", "-t", "--time", "-n", "--name"})
        if (option == o)
            return true;
    return false;
}

struct CommandLine {
    std::string archive;
    bool force = false;
    std::vector<Input> inputs;
};

// Reads the command line: options anywhere before "--" (a value after its
// option, or after '=' in --option=value), the first other word the
// ARCHIVE, every further one a FILE.
CommandLine ReadCommandLine(int argc, char** argv)
{
    CommandLine line;
    Settings s;
    std::string nextName;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (!options || arg.size() < 2 || arg[0] != '-') {
            if (line.archive.empty())
                line.archive = arg;
            else
                AddInput(arg, nextName.empty() ? arg : nextName, s, line.inputs);
            nextName.clear();
            continue;
        }
        std::string value;
        size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.erase(equals);
            if (!TakesValue(arg))
                Fail("option " + arg + " takes no value");
        } else if (TakesValue(arg)) {
            if (i + 1 >= argc)
                Fail("option " + arg + " needs a value");
            value = argv[++i];
        }
        if (arg == "-h" || arg == "--help") {
            fputs(kUsage, stdout);
            exit(0);
        } else if (arg == "--version") {
            printf("lzhmake %s\n", LZHMAKE_VERSION);
            exit(0);
        } else if (arg == "-m" || arg == "--method") {
            s.method = MethodNamed(value);
        } else if (arg == "--keep-method") {
            s.keepMethod = true;
        } else if (arg == "--no-mode-owner") {
            s.modeAndOwner = false;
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
            line.force = true;
        } else {
            Fail("unknown option " + arg + " (lzhmake --help lists them)");
        }
    }
    if (line.archive.empty())
        Fail("no ARCHIVE named (lzhmake --help)");
    if (line.inputs.empty())
        Fail("no FILE to put into " + line.archive);
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fputs(kUsage, stderr);
        return 2;
    }
    CommandLine line = ReadCommandLine(argc, argv);
    ArchiveFile archive(line.archive, line.force);
    for (const Input& in : line.inputs)
        AppendMember(archive, in);
    const uint8_t endMark = 0;
    archive.Write(&endMark, 1);
    archive.Close();
    return 0;
}
