// Member paths turned into files under an extraction directory, the way a
// careful archiver writes them.  An archive is outside input: its paths
// may be absolute, carry drive letters or climb out with "..", and the
// directory may already hold symbolic links that point elsewhere.  A
// leading separator or drive letter is taken off (the path is then read
// below the directory); a ".." component refuses the path; directories are created and
// entered one component at a time relative to the one before (mkdirat,
// then openat with O_NOFOLLOW), so no existing link is ever followed; the
// member's bytes go to a temporary file beside the final name and become
// the file only when the member came out whole.
#ifndef LZHVIEW_EXTRACT_FILES_H
#define LZHVIEW_EXTRACT_FILES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "names.h"

namespace lzhview {

struct MemberPath {
    std::vector<std::string> dirs;   // directory components, in order
    std::string file;                // the file's own name
    std::string shown;               // dirs and file joined with '/'
    std::string stripped;            // a leading drive letter and separators taken off
};

// Splits a member name into components (backslashes and slashes separate)
// and checks them.  A leading drive letter ("C:") and leading separators
// are taken off and kept in `stripped`.  False, with `why` set, for a ".."
// component, no name at all or (unless `directory`) a name that ends in a
// separator.  "." and empty components are dropped.  Components are the
// displayed (UTF-8) form of the name, or its bytes with `raw`.  With
// `directory` every component is a directory and `file` stays empty.
bool MemberPathOf(const CharValues& name, bool raw, MemberPath& path, std::string& why, bool directory = false);

// What an entry gets besides its bytes.
struct EntryAttributes {
    bool hasTime = false;
    int64_t modified = 0;    // seconds since 1970-01-01 UTC
    bool hasMode = false;
    uint32_t mode = 0;       // permission bits only; the umask still applies
};

// An entry's attributes from its header: the time from its UNIX time when
// it has one, else from its DOS date-time read as local time; the mode's
// permission bits (without setuid, setgid and sticky) when it has one.
EntryAttributes AttributesOf(uint32_t dosDateTime, bool hasUnixTime, uint32_t unixTime, bool hasUnixMode,
                             uint16_t unixMode);

// Reads the umask once, before anything is created.
void ReadUmask();

// The extraction directory, opened once; created, with any missing
// parents, when missing.  Open fails when the directory takes no new
// entry (no write permission, a read-only file system).
class ExtractRoot {
public:
    ExtractRoot() = default;
    ~ExtractRoot();
    ExtractRoot(const ExtractRoot&) = delete;
    ExtractRoot& operator=(const ExtractRoot&) = delete;

    bool Open(const std::string& dir, std::string& why);
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    std::string name_;
};

// What to do with a file of the member's name that exists already.
enum class Existing {
    Refuse,    // the member fails
    Replace,   // -f
    Keep,      // -k: the member is skipped
};

// Creates the directories of `path` (a directory path) under `root`.
bool MakeDirectories(const ExtractRoot& root, const MemberPath& path, std::string& why);

// Directories whose times and modes are set after their contents were
// written (a mode without write permission would stop that, and writing
// into a directory changes its time): deepest first, each opened again
// the safe way.
class DirectoryAttributes {
public:
    void Add(const MemberPath& path, const EntryAttributes& attributes);
    // False, with `why` naming the first that failed, when one failed.
    bool Apply(const ExtractRoot& root, std::string& why);

private:
    struct Pending {
        MemberPath path;
        EntryAttributes attributes;
    };
    std::vector<Pending> pending_;
};

// One member's file (or symbolic link) while it is written: a temporary
// entry in the member's directory, renamed to the member's name by Commit,
// removed by Discard (or when the object ends uncommitted).  The temporary
// entry is registered with the signal handlers, which remove it when a
// signal ends lzhview.
class MemberFile {
public:
    MemberFile() = default;
    ~MemberFile();
    MemberFile(const MemberFile&) = delete;
    MemberFile& operator=(const MemberFile&) = delete;

    // Creates the directories of `path` under `root` and the temporary file.
    // Unless `existing` is Replace, a name that exists already ends it here:
    // false, with `kept()` true for Keep and `why` set for Refuse.
    bool Create(const ExtractRoot& root, const MemberPath& path, Existing existing, std::string& why);
    // The same for a symbolic link to `target`.
    bool CreateLink(const ExtractRoot& root, const MemberPath& path, const std::string& target, Existing existing,
                    std::string& why);
    int fd() const { return fd_; }
    bool kept() const { return kept_; }

    // Gives the entry its attributes (a link only its time), closes it and
    // renames it to the member's name (unless `existing` is Replace never
    // replacing anything that appeared since; for Keep that is no failure,
    // and `kept()` tells it).
    bool Commit(const EntryAttributes& attributes, Existing existing, std::string& why);
    // Removes the temporary file.
    void Discard();

private:
    // The member's directory entered and the name checked.
    bool Prepare(const ExtractRoot& root, const MemberPath& path, Existing existing, std::string& why);
    // Makes the temporary entry with `make` (true when it made one), under
    // a name of its own.
    template <typename Make>
    bool MakeTemporary(const MemberPath& path, Make make, std::string& why);

    int dirFd_ = -1;
    int fd_ = -1;
    std::string tempName_;
    std::string finalName_;
    bool kept_ = false;
};

}  // namespace lzhview

#endif
