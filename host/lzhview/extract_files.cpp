#include "extract_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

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

// Enters the directories `dirs` from `rootFd` (which stays open), each the
// safe way.  The last one's descriptor, or -1 with `why`.
int EnterPath(int rootFd, const std::vector<std::string>& dirs, std::string& why)
{
    int fd = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        why = strerror(errno);
        return -1;
    }
    for (const std::string& d : dirs) {
        int next = EnterDirectory(fd, d, why);
        CloseFd(fd);
        if (next < 0)
            return -1;
        fd = next;
    }
    return fd;
}

mode_t umaskBits = 022;

// The permission bits an entry gets: its mode's under the umask.
mode_t ModeUnderUmask(const EntryAttributes& a)
{
    return static_cast<mode_t>(a.mode & 0777) & ~umaskBits;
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

bool MemberPathOf(const CharValues& name, bool raw, MemberPath& path, std::string& why, bool directory)
{
    // The components' bytes, for the checks, and as they are written (the
    // same components, decoded): a drive letter is ASCII in both.
    std::vector<std::string> parts = RawComponents(name), shown = ShownComponents(name, raw);
    std::string stripped;
    if (IsDriveLetter(parts.front())) {
        stripped = parts.front().substr(0, 2);
        parts.front().erase(0, 2);
        shown.front().erase(0, 2);
    }
    // Leading separators: empty components before the first name.
    size_t first = 0;
    while (first + 1 < parts.size() && parts[first].empty())
        ++first;
    stripped.append(first, '/');
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(first));
    shown.erase(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(first));
    for (const std::string& p : parts)
        if (p == "..") {
            why = "path with a '..' component";
            return false;
        }
    if (parts.back().empty() && parts.size() > 1 && !directory) {
        why = "name of a directory, not a file";
        return false;
    }
    path = MemberPath();
    for (const std::string& c : shown) {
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
    if (!directory) {
        path.file = path.dirs.back();
        path.dirs.pop_back();
    }
    return true;
}

EntryAttributes AttributesOf(uint32_t dosDateTime, bool hasUnixTime, uint32_t unixTime, bool hasUnixMode,
                             uint16_t unixMode)
{
    EntryAttributes a;
    time_t local;
    if (hasUnixTime) {
        a.hasTime = true;
        a.modified = unixTime;
    } else if (LocalTimeOf(dosDateTime, local)) {
        a.hasTime = true;
        a.modified = local;
    }
    a.hasMode = hasUnixMode;
    a.mode = unixMode & 0777u;
    return a;
}

void ReadUmask()
{
    umaskBits = umask(0);
    umask(umaskBits);
}

bool MakeDirectories(const ExtractRoot& root, const MemberPath& path, std::string& why)
{
    int fd = EnterPath(root.fd(), path.dirs, why);
    bool entered = fd >= 0;
    CloseFd(fd);
    return entered;
}

void DirectoryAttributes::Add(const MemberPath& path, const EntryAttributes& attributes)
{
    pending_.push_back(Pending{path, attributes});
}

bool DirectoryAttributes::Apply(const ExtractRoot& root, std::string& why)
{
    std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
        return a.path.dirs.size() > b.path.dirs.size();
    });
    bool ok = true;
    for (const Pending& p : pending_) {
        std::string failed;
        int fd = EnterPath(root.fd(), p.path.dirs, failed);
        if (fd >= 0 && p.attributes.hasMode && fchmod(fd, ModeUnderUmask(p.attributes)) != 0)
            failed = Quoted(p.path.shown) + ": cannot set its mode: " + strerror(errno);
        struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(p.attributes.modified), 0}};
        if (fd >= 0 && p.attributes.hasTime && futimens(fd, times) != 0)
            failed = Quoted(p.path.shown) + ": cannot set its time: " + strerror(errno);
        CloseFd(fd);
        if (!failed.empty() && ok) {
            why = failed;
            ok = false;
        }
    }
    pending_.clear();
    return ok;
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
    // A directory that takes no new entry (no write permission, a
    // read-only file system) would fail every member alike: said once,
    // here.  The probe is an empty directory, removed at once.
    std::string probe = ".lzhview-probe-" + std::to_string(getpid());
    if (mkdirat(fd_, probe.c_str(), 0700) == 0) {
        unlinkat(fd_, probe.c_str(), AT_REMOVEDIR);
    } else if (errno == EACCES || errno == EPERM || errno == EROFS) {
        why = dir + ": nothing can be created in it: " + strerror(errno) + "; nothing extracted";
        return false;
    }
    return true;
}

MemberFile::~MemberFile()
{
    Discard();
    CloseFd(dirFd_);
}

bool MemberFile::Prepare(const ExtractRoot& root, const MemberPath& path, Existing existing, std::string& why)
{
    dirFd_ = EnterPath(root.fd(), path.dirs, why);
    if (dirFd_ < 0)
        return false;
    finalName_ = path.file;
    if (existing != Existing::Replace && NameExists(dirFd_, finalName_)) {
        kept_ = existing == Existing::Keep;
        why = Quoted(path.shown) + kExists;
        return false;
    }
    return true;
}

template <typename Make>
bool MemberFile::MakeTemporary(const MemberPath& path, Make make, std::string& why)
{
    for (unsigned attempt = 0;; ++attempt) {
        char temp[64];
        snprintf(temp, sizeof temp, ".lzhview-%ld-%u.part", static_cast<long>(getpid()), attempt);
        RegisterTemporaryFile(dirFd_, temp);
        if (make(temp)) {
            tempName_ = temp;
            return true;
        }
        ForgetTemporaryFile();
        if (errno != EEXIST || attempt > 1000) {
            why = "cannot create a file in the directory of " + Quoted(path.shown) + ": " + strerror(errno);
            return false;
        }
    }
}

bool MemberFile::Create(const ExtractRoot& root, const MemberPath& path, Existing existing, std::string& why)
{
    return Prepare(root, path, existing, why) && MakeTemporary(path, [this](const char* temp) {
               fd_ = openat(dirFd_, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
               return fd_ >= 0;
           }, why);
}

bool MemberFile::CreateLink(const ExtractRoot& root, const MemberPath& path, const std::string& target,
                            Existing existing, std::string& why)
{
    return Prepare(root, path, existing, why) && MakeTemporary(path, [this, &target](const char* temp) {
               return symlinkat(target.c_str(), dirFd_, temp) == 0;
           }, why);
}

bool MemberFile::Commit(const EntryAttributes& attributes, Existing existing, std::string& why)
{
    struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(attributes.modified), 0}};
    if (fd_ < 0) {
        // A link: its own time, never its target's.
        if (attributes.hasTime)
            utimensat(dirFd_, tempName_.c_str(), times, AT_SYMLINK_NOFOLLOW);
    } else {
        if (attributes.hasMode)
            fchmod(fd_, ModeUnderUmask(attributes));
        if (attributes.hasTime)
            futimens(fd_, times);
        int closed = close(fd_);
        fd_ = -1;
        if (closed != 0) {
            why = std::string("cannot write the file: ") + strerror(errno);
            return false;
        }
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
