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

// Leaves -1 behind, so a second call on the same variable does nothing and cannot close a number
// the system has since given to another file.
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
    // Asked only to word the message, since the open has failed already. Without
    // AT_SYMLINK_NOFOLLOW the link's target would be described instead of the link.
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return "a symbolic link is in the way: " + Quoted(name);
    return Quoted(name) + " exists and is not a directory";
}

// Enters (creating when missing) the directory `name` below `dirFd`,
// never through a symbolic link, creating it with `mode` (under the
// umask).  `tryMake` first tries to create it (in a directory new in this
// run it cannot be there), else first to open it.  The new descriptor,
// with `made` telling whether it was created, or -1 with `why`.
int EnterDirectory(int dirFd, const std::string& name, mode_t mode, bool tryMake, bool& made, std::string& why)
{
    made = false;
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = tryMake ? -1 : openat(dirFd, name.c_str(), flags);
    if (fd >= 0)
        return fd;
    if (tryMake || errno == ENOENT) {
        if (mkdirat(dirFd, name.c_str(), mode) == 0)
            made = true;
        else if (errno != EEXIST) {
            why = "cannot create directory " + Quoted(name) + ": " + strerror(errno);
            return -1;
        }
        fd = openat(dirFd, name.c_str(), flags);
    }
    if (fd < 0) {
        int err = errno;
        why = err == ELOOP || err == ENOTDIR ? NotADirectory(dirFd, name)
                                             : "cannot open directory " + Quoted(name) + ": " + strerror(err);
    }
    return fd;
}

// Enters the directories `dirs` from `rootFd` (which stays open), each the
// safe way, creating none.  The last one's descriptor, or -1 with `why`.
int EnterPath(int rootFd, const std::vector<std::string>& dirs, std::string& why)
{
    int fd = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        why = strerror(errno);
        return -1;
    }
    for (const std::string& d : dirs) {
        bool made = false;
        int next = EnterDirectory(fd, d, 0777, false, made, why);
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
    // fchmod does not apply the umask itself, so it is done here: 0777 under 022 gives 0755.
    return static_cast<mode_t>(a.mode & 0777) & ~umaskBits;
}

bool NameExists(int dirFd, const std::string& name)
{
    struct stat st;
    // The name itself is examined, so a link whose target is missing still counts as existing.
    return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A DOS date-time as seconds of local time; false when it names no time.
bool LocalTimeOf(uint32_t dosDateTime, time_t& out)
{
    // The high half is the date, the low half the time. Date word 0x5A21 gives 45 for the year
    // field, so tm_year is 125, then month 1, stored as tm_mon 0, and day 1. Seconds are kept in
    // steps of two.
    unsigned date = dosDateTime >> 16, t = dosDateTime & 0xFFFF;
    struct tm tm = {};
    tm.tm_year = 80 + static_cast<int>(date >> 9);
    tm.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
    tm.tm_mday = static_cast<int>(date & 31);
    tm.tm_hour = static_cast<int>(t >> 11);
    tm.tm_min = static_cast<int>((t >> 5) & 63);
    tm.tm_sec = static_cast<int>((t & 31) * 2);
    // Lets mktime decide from the zone's rules whether daylight saving applied at that time.
    tm.tm_isdst = -1;
    out = mktime(&tm);
    return out != static_cast<time_t>(-1);
}

const char* const kExists = " exists (use -f to overwrite)";

// How many levels of the directory chain keep their descriptors; deeper
// ones are opened again from the deepest kept one when needed.
constexpr size_t kHeldLevels = 64;

// Whether a directory keeps its owner's read, write and search
// permission under `mode`: then it can get its mode before what follows
// in it is written.
bool OwnerCanWrite(const EntryAttributes& a)
{
    return !a.hasMode || (ModeUnderUmask(a) & 0700) == 0700;
}

// Whether the kernel and file system give unnamed files that can be
// linked into place: not known until the first file is made.
enum class Unnamed { Unknown, Usable, Refused };
Unnamed unnamedFiles = Unnamed::Unknown;

// The name under which an unnamed file's descriptor can be linked.
void ProcFdPath(int fd, char (&path)[40])
{
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
}

// The mode a member's file is created with (the umask applies).
mode_t ModeOf(const EntryAttributes& a)
{
    return a.hasMode ? static_cast<mode_t>(a.mode & 0777) : 0666;
}

long ProcessId()
{
    static const long pid = static_cast<long>(getpid());
    return pid;
}

}  // namespace

bool MemberPathOf(const CharValues& name, bool raw, MemberPath& path, std::string& why, bool directory)
{
    // The components' bytes, for the checks, and as they are written (the
    // same components, decoded): a drive letter is ASCII in both.
    std::vector<std::string> parts = RawComponents(name), shown = ShownComponents(name, parts, raw);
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
        if (!path.shown.empty())
            path.shown.push_back('/');
        path.shown += c;
        path.dirs.push_back(c);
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
    // The mask can only be read by setting it, so it is zero between these two calls; anything
    // created in that moment would get wider permissions.
    umaskBits = umask(0);
    umask(umaskBits);
}

DirectoryAttributes::DirectoryAttributes()
{
    clock_gettime(CLOCK_REALTIME, &mark_);
    mark_.tv_nsec = 1;
}

DirectoryAttributes::~DirectoryAttributes()
{
    CloseFd(walkFd_);
    for (Level& l : levels_)
        CloseFd(l.fd);
}

void DirectoryAttributes::Failed(const std::string& why)
{
    if (failure_.empty())
        failure_ = why;
}

int DirectoryAttributes::Reach(const ExtractRoot& root, size_t depth)
{
    if (depth == 0)
        return root.fd();
    if (levels_[depth - 1].fd >= 0)
        return levels_[depth - 1].fd;
    size_t held = std::min(depth, kHeldLevels);
    std::vector<std::string> rest;
    for (size_t i = held; i < depth; ++i)
        rest.push_back(levels_[i].name);
    std::string why;
    CloseFd(walkFd_);
    walkFd_ = EnterPath(Reach(root, held), rest, why);
    return walkFd_;
}

void DirectoryAttributes::Finish(size_t depth, int fd)
{
    Level& l = levels_[depth - 1];
    if (!l.waiting)
        return;
    l.waiting = false;
    std::string shown;
    for (size_t i = 0; i < depth; ++i)
        shown += (i == 0 ? "" : "/") + levels_[i].name;
    if (fd < 0) {
        Failed(Quoted(shown) + ": cannot open it again to set its time and mode");
        return;
    }
    if (l.attributes.hasMode && !l.modeSet) {
        if (OwnerCanWrite(l.attributes)) {
            if (fchmod(fd, ModeUnderUmask(l.attributes)) != 0)
                Failed(Quoted(shown) + ": cannot set its mode: " + strerror(errno));
        } else {
            LateMode late{{}, l.attributes.mode};
            for (size_t i = 0; i < depth; ++i)
                late.dirs.push_back(levels_[i].name);
            lateModes_.push_back(std::move(late));
        }
    }
    // The access time marks the directory as finished by this run.
    struct timespec times[2] = {mark_, {static_cast<time_t>(l.attributes.modified), 0}};
    if (l.attributes.hasTime && futimens(fd, times) != 0)
        Failed(Quoted(shown) + ": cannot set its time: " + strerror(errno));
}

void DirectoryAttributes::LeaveTo(const ExtractRoot& root, size_t depth)
{
    while (levels_.size() > depth) {
        Finish(levels_.size(), Reach(root, levels_.size()));
        CloseFd(levels_.back().fd);
        levels_.pop_back();
    }
    CloseFd(walkFd_);
}

int DirectoryAttributes::Enter(const ExtractRoot& root, const std::vector<std::string>& dirs, std::string& why)
{
    return EnterWith(root, dirs, nullptr, why);
}

int DirectoryAttributes::EnterWith(const ExtractRoot& root, const std::vector<std::string>& dirs,
                                   const EntryAttributes* last, std::string& why)
{
    size_t common = 0;
    while (common < levels_.size() && common < dirs.size() && levels_[common].name == dirs[common])
        ++common;
    LeaveTo(root, common);
    int at = Reach(root, common);
    for (size_t i = common; i < dirs.size() && at >= 0; ++i) {
        Level l;
        l.name = dirs[i];
        bool parentNew = i == 0 ? root.made() : levels_[i - 1].made;
        // A directory entry's own directory is made with its mode when
        // that leaves what follows writable.
        l.modeSet = last != nullptr && i + 1 == dirs.size() && last->hasMode && OwnerCanWrite(*last);
        mode_t mode = l.modeSet ? static_cast<mode_t>(last->mode & 0777) : 0777;
        int fd = EnterDirectory(at, l.name, mode, parentNew, l.made, why);
        if (fd < 0) {
            at = -1;
            break;
        }
        if (!l.made) {
            l.modeSet = false;
            struct stat st;
            if (fstat(fd, &st) == 0 && st.st_atim.tv_sec == mark_.tv_sec && st.st_atim.tv_nsec <= mark_.tv_nsec) {
                // Finished earlier in this run: its time is set again
                // when it is left.
                l.waiting = true;
                l.attributes.hasTime = true;
                l.attributes.modified = st.st_mtim.tv_sec;
            }
        }
        if (i < kHeldLevels) {
            l.fd = fd;
        } else {
            CloseFd(walkFd_);
            walkFd_ = fd;
        }
        levels_.push_back(std::move(l));
        at = fd;
    }
    enteredIsNew_ = at >= 0 && !dirs.empty() ? levels_.back().made : root.made();
    return at;
}

bool DirectoryAttributes::Make(const ExtractRoot& root, const MemberPath& path, const EntryAttributes& attributes,
                               std::string& why)
{
    if (EnterWith(root, path.dirs, &attributes, why) < 0)
        return false;
    Level& l = levels_.back();
    l.waiting = true;
    l.attributes = attributes;
    return true;
}

bool DirectoryAttributes::Apply(const ExtractRoot& root, std::string& why)
{
    LeaveTo(root, 0);
    std::stable_sort(lateModes_.begin(), lateModes_.end(),
                     [](const LateMode& a, const LateMode& b) { return a.dirs.size() > b.dirs.size(); });
    for (const LateMode& late : lateModes_) {
        std::string failed;
        int fd = EnterPath(root.fd(), late.dirs, failed);
        EntryAttributes a;
        a.hasMode = true;
        a.mode = late.mode;
        if (fd >= 0 && fchmod(fd, ModeUnderUmask(a)) != 0)
            failed = ": cannot set its mode: " + std::string(strerror(errno));
        CloseFd(fd);
        if (!failed.empty()) {
            std::string shown;
            for (const std::string& d : late.dirs)
                shown += (shown.empty() ? "" : "/") + d;
            Failed(Quoted(shown) + (failed[0] == ':' ? failed : ": " + failed));
        }
    }
    lateModes_.clear();
    bool ok = failure_.empty();
    if (!ok)
        why = failure_;
    failure_.clear();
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
    made_ = mkdir(dir.c_str(), 0777) == 0;
    if (!made_ && errno != EEXIST) {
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
}

bool MemberFile::Prepare(int dirFd, bool newDir, const MemberPath& path, Existing existing, std::string& why)
{
    dirFd_ = dirFd;
    finalName_ = path.file;
    shown_ = path.shown;
    // In a directory this run made, only this run's members can be there,
    // and the name is taken without replacing anything in any case.
    if (existing != Existing::Replace && !newDir && NameExists(dirFd_, finalName_)) {
        kept_ = existing == Existing::Keep;
        why = Quoted(path.shown) + kExists;
        return false;
    }
    return true;
}

template <typename Make>
bool MemberFile::MakeTemporary(Make make, std::string& why)
{
    for (unsigned attempt = 0;; ++attempt) {
        char temp[64];
        snprintf(temp, sizeof temp, ".lzhview-%ld-%u.part", ProcessId(), attempt);
        RegisterTemporaryFile(dirFd_, temp);
        if (make(temp)) {
            tempName_ = temp;
            return true;
        }
        ForgetTemporaryFile();
        if (errno != EEXIST || attempt > 1000) {
            why = "cannot create a file in the directory of " + Quoted(shown_) + ": " + strerror(errno);
            return false;
        }
    }
}

bool MemberFile::Create(const EntryAttributes& attributes, std::string& why)
{
    // The mode goes with the creation; the umask applies as it would to
    // the mode set afterwards.
    const mode_t mode = ModeOf(attributes);
    if (unnamedFiles != Unnamed::Refused) {
        fd_ = openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0 && unnamedFiles == Unnamed::Unknown) {
            // Linking it needs /proc (AT_EMPTY_PATH would need a
            // capability): without it, named temporary files.
            char proc[40];
            ProcFdPath(fd_, proc);
            struct stat st;
            unnamedFiles = fstatat(AT_FDCWD, proc, &st, 0) == 0 ? Unnamed::Usable : Unnamed::Refused;
            if (unnamedFiles == Unnamed::Refused)
                CloseFd(fd_);
        } else if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            unnamedFiles = Unnamed::Refused;   // no O_TMPFILE in this kernel or file system
        } else if (fd_ < 0) {
            why = "cannot create a file in the directory of " + Quoted(shown_) + ": " + strerror(errno);
            return false;
        }
        if (fd_ >= 0) {
            unnamed_ = true;
            return true;
        }
    }
    return MakeTemporary([this, mode](const char* temp) {
        fd_ = openat(dirFd_, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd_ >= 0;
    }, why);
}

bool MemberFile::CreateLink(const std::string& target, std::string& why)
{
    return MakeTemporary([this, &target](const char* temp) { return symlinkat(target.c_str(), dirFd_, temp) == 0; },
                         why);
}

bool MemberFile::WriteWhole(const std::vector<uint8_t>& bytes, const EntryAttributes& attributes, Existing existing,
                            std::string& why)
{
    int err = 0;
    {
        // Registered as it is made (a name that is there already is not
        // ours to remove), so that a second signal removes it whatever
        // moment it comes.
        // A signal that interrupts the call is recorded; the call is
        // made again, as it would have gone on with the signal blocked.
        SignalsHeld held;
        do
            fd_ = openat(dirFd_, finalName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         ModeOf(attributes));
        while (fd_ < 0 && errno == EINTR);
        err = errno;
        if (fd_ >= 0)
            RegisterTemporaryFile(dirFd_, finalName_.c_str());
    }
    if (fd_ < 0) {
        errno = err;
        if (errno != EEXIST) {
            why = "cannot create a file in the directory of " + Quoted(shown_) + ": " + strerror(errno);
            return false;
        }
        if (existing != Existing::Replace)
            return NameFailed(existing, "", why);
        // What is there gives way to the whole file in one rename.
        return Create(attributes, why) && WriteAll(bytes, why) && Commit(attributes, existing, why);
    }
    tempName_ = finalName_;   // removed if anything fails from here on
    if (!WriteAll(bytes, why))
        return false;
    struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(attributes.modified), 0}};
    if (attributes.hasTime)
        futimens(fd_, times);
    if (!CloseWritten(why))
        return false;
    tempName_.clear();
    ForgetTemporaryFile();
    return true;
}

bool MemberFile::WriteAll(const std::vector<uint8_t>& bytes, std::string& why)
{
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR && !Interrupted())
            continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            why = err == EFBIG ? "write failed: file too large (the file size limit stops it)"
                               : std::string("write failed: ") + strerror(err);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool MemberFile::CloseWritten(std::string& why)
{
    const int closed = close(fd_);
    fd_ = -1;
    if (closed == 0)
        return true;
    why = std::string("cannot write the file: ") + strerror(errno);
    return false;
}

bool MemberFile::LinkUnnamed(const char* name)
{
    char proc[40];
    ProcFdPath(fd_, proc);
    return linkat(AT_FDCWD, proc, dirFd_, name, AT_SYMLINK_FOLLOW) == 0;
}

bool MemberFile::RenameTemporary(bool replace)
{
    if (replace)
        return renameat(dirFd_, tempName_.c_str(), dirFd_, finalName_.c_str()) == 0;
    if (renameat2(dirFd_, tempName_.c_str(), dirFd_, finalName_.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: check, then rename.
    if (NameExists(dirFd_, finalName_)) {
        errno = EEXIST;
        return false;
    }
    return renameat(dirFd_, tempName_.c_str(), dirFd_, finalName_.c_str()) == 0;
}

bool MemberFile::NameFailed(Existing existing, const char* what, std::string& why)
{
    kept_ = errno == EEXIST && existing == Existing::Keep;
    why = errno == EEXIST ? Quoted(shown_) + kExists : std::string(what) + Quoted(finalName_) + ": " + strerror(errno);
    return false;
}

bool MemberFile::Commit(const EntryAttributes& attributes, Existing existing, std::string& why)
{
    struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(attributes.modified), 0}};
    const bool replace = existing == Existing::Replace;
    if (fd_ < 0) {
        // A link: its own time, never its target's.
        if (attributes.hasTime)
            utimensat(dirFd_, tempName_.c_str(), times, AT_SYMLINK_NOFOLLOW);
    } else if (attributes.hasTime) {
        futimens(fd_, times);
    }
    if (unnamed_) {
        // The name is taken only where none is (as a no-replace rename);
        // with Replace an existing name gets the file under a temporary
        // name first, which then takes its place in one rename.
        bool linked = LinkUnnamed(finalName_.c_str());
        if (!linked && errno == EEXIST && replace) {
            if (!MakeTemporary([this](const char* temp) { return LinkUnnamed(temp); }, why))
                return false;
            linked = true;
        }
        if (!linked)
            return NameFailed(existing, "cannot link the file as ", why);
        unnamed_ = false;
        if (!CloseWritten(why)) {
            unlinkat(dirFd_, tempName_.empty() ? finalName_.c_str() : tempName_.c_str(), 0);
            Discard();
            return false;
        }
        if (tempName_.empty())
            return true;
    } else if (fd_ >= 0 && !CloseWritten(why)) {
        return false;
    }
    if (!RenameTemporary(replace))
        return NameFailed(existing, "cannot rename to ", why);
    tempName_.clear();
    ForgetTemporaryFile();
    return true;
}

void MemberFile::Discard()
{
    CloseFd(fd_);
    unnamed_ = false;
    if (!tempName_.empty() && dirFd_ >= 0) {
        unlinkat(dirFd_, tempName_.c_str(), 0);
        ForgetTemporaryFile();
    }
    tempName_.clear();
}

}  // namespace lzhview
