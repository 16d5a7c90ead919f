#include "extract_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "signals.h"

namespace lzhview {
namespace {

bool IsDriveLetter(const std::string& first)
{
    return first.size() >= 2 && first[1] == ':' &&
           ((first[0] >= 'A' && first[0] <= 'Z') || (first[0] >= 'a' && first[0] <= 'z'));
}

std::string Quoted(const std::string& s)
{
    return "'" + s + "'";
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Why an existing `name` in `dirFd` cannot be used as a directory.
std::string NotADirectory(int dirFd, const std::string& name)
{
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return "a symbolic link is in the way: " + Quoted(name);
    return Quoted(name) + " exists and is not a directory";
}

// Enters (creating when missing) the directory `name` below `dirFd`,
// never through a symbolic link.  The new descriptor, or -1 with `why`.
int EnterDirectory(int dirFd, const std::string& name, std::string& why)
{
    if (mkdirat(dirFd, name.c_str(), 0777) != 0 && errno != EEXIST) {
        why = "cannot create directory " + Quoted(name) + ": " + strerror(errno);
        return -1;
    }
    int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        why = err == ELOOP || err == ENOTDIR ? NotADirectory(dirFd, name)
                                             : "cannot open directory " + Quoted(name) + ": " + strerror(err);
    }
    return fd;
}

bool NameExists(int dirFd, const std::string& name)
{
    struct stat st;
    return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A DOS date-time as seconds of local time; false when it names no time.
bool LocalTimeOf(uint32_t dosDateTime, time_t& out)
{
    unsigned date = dosDateTime >> 16, t = dosDateTime & 0xFFFF;
    struct tm tm = {};
    tm.tm_year = 80 + static_cast<int>(date >> 9);
    tm.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
    tm.tm_mday = static_cast<int>(date & 31);
    tm.tm_hour = static_cast<int>(t >> 11);
    tm.tm_min = static_cast<int>((t >> 5) & 63);
    tm.tm_sec = static_cast<int>((t & 31) * 2);
    tm.tm_isdst = -1;
    out = mktime(&tm);
    return out != static_cast<time_t>(-1);
}

const char* const kExists = " exists (use -f to overwrite)";

}  // namespace

bool MemberPathOf(const CharValues& name, bool raw, MemberPath& path, std::string& why)
{
    std::vector<std::string> parts = RawComponents(name);
    std::string stripped;
    if (IsDriveLetter(parts.front())) {
        stripped = parts.front().substr(0, 2);
        parts.front().erase(0, 2);
    }
    // Leading separators: empty components before the first name.
    size_t first = 0;
    while (first + 1 < parts.size() && parts[first].empty())
        ++first;
    stripped.append(first, '/');
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(first));
    for (const std::string& p : parts)
        if (p == "..") {
            why = "path with a '..' component";
            return false;
        }
    if (parts.back().empty() && parts.size() > 1) {
        why = "name of a directory, not a file";
        return false;
    }
    path = MemberPath();
    for (const std::string& p : parts) {
        std::string c = raw ? p : DisplayComponent(p);
        if (c.empty() || c == ".")
            continue;
        // Decoding never yields these; a raw byte string could not either,
        // but the file system must never see one.
        if (c == ".." || c.find('/') != std::string::npos || c.find('\0') != std::string::npos) {
            why = "unsafe path component";
            return false;
        }
        path.dirs.push_back(c);
        path.shown += (path.shown.empty() ? "" : "/") + c;
    }
    if (path.dirs.empty()) {
        why = "empty name";
        return false;
    }
    path.stripped = stripped;
    path.file = path.dirs.back();
    path.dirs.pop_back();
    return true;
}

ExtractRoot::~ExtractRoot()
{
    CloseFd(fd_);
}

bool ExtractRoot::Open(const std::string& dir, std::string& why)
{
    name_ = dir;
    // The directory is the user's: its parents are made as named, one
    // prefix at a time.
    for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
        if (dir[slash - 1] != '/')
            mkdir(dir.substr(0, slash).c_str(), 0777);
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        why = dir + ": cannot create directory: " + strerror(errno);
        return false;
    }
    fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        why = dir + ": " + strerror(errno);
        return false;
    }
    return true;
}

MemberFile::~MemberFile()
{
    Discard();
    CloseFd(dirFd_);
}

bool MemberFile::Create(const ExtractRoot& root, const MemberPath& path, Existing existing, std::string& why)
{
    dirFd_ = dup(root.fd());
    if (dirFd_ < 0) {
        why = strerror(errno);
        return false;
    }
    for (const std::string& d : path.dirs) {
        int next = EnterDirectory(dirFd_, d, why);
        CloseFd(dirFd_);
        if (next < 0)
            return false;
        dirFd_ = next;
    }
    finalName_ = path.file;
    if (existing != Existing::Replace && NameExists(dirFd_, finalName_)) {
        kept_ = existing == Existing::Keep;
        why = Quoted(path.shown) + kExists;
        return false;
    }
    for (unsigned attempt = 0; fd_ < 0; ++attempt) {
        char temp[64];
        snprintf(temp, sizeof temp, ".lzhview-%ld-%u.part", static_cast<long>(getpid()), attempt);
        RegisterTemporaryFile(dirFd_, temp);
        fd_ = openat(dirFd_, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            tempName_ = temp;
            continue;
        }
        ForgetTemporaryFile();
        if (errno != EEXIST || attempt > 1000) {
            why = "cannot create a file in the directory of " + Quoted(path.shown) + ": " + strerror(errno);
            return false;
        }
    }
    return true;
}

bool MemberFile::Commit(uint32_t dosDateTime, Existing existing, std::string& why)
{
    time_t modified;
    if (LocalTimeOf(dosDateTime, modified)) {
        struct timespec times[2] = {{0, UTIME_NOW}, {modified, 0}};
        futimens(fd_, times);
    }
    int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) {
        why = std::string("cannot write the file: ") + strerror(errno);
        return false;
    }
    int renamed;
    if (existing == Existing::Replace) {
        renamed = renameat(dirFd_, tempName_.c_str(), dirFd_, finalName_.c_str());
    } else {
        renamed = renameat2(dirFd_, tempName_.c_str(), dirFd_, finalName_.c_str(), RENAME_NOREPLACE);
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: check, then rename.
            if (NameExists(dirFd_, finalName_))
                errno = EEXIST;
            else
                renamed = renameat(dirFd_, tempName_.c_str(), dirFd_, finalName_.c_str());
        }
    }
    if (renamed != 0) {
        kept_ = errno == EEXIST && existing == Existing::Keep;
        why = errno == EEXIST ? Quoted(finalName_) + kExists
                              : "cannot rename to " + Quoted(finalName_) + ": " + strerror(errno);
        return false;
    }
    tempName_.clear();
    ForgetTemporaryFile();
    return true;
}

void MemberFile::Discard()
{
    CloseFd(fd_);
    if (!tempName_.empty() && dirFd_ >= 0) {
        unlinkat(dirFd_, tempName_.c_str(), 0);
        ForgetTemporaryFile();
    }
    tempName_.clear();
}

}  // namespace lzhview
