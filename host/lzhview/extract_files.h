// Member paths turned into files under an extraction directory, the way a
// careful archiver writes them.  An archive is outside input: its paths
// may be absolute, carry drive letters or climb out with "..", and the
// directory may already hold symbolic links that point elsewhere.  A
// leading separator or drive letter is taken off (the path is then read
// below the directory); a ".." component refuses the path; directories are
// created and entered one component at a time relative to the one before
// (mkdirat, openat with O_NOFOLLOW), so no existing link is ever followed,
// and kept open while the members that follow lie inside them; the
// member's bytes go to an unnamed file in its directory (O_TMPFILE), or
// where the kernel or file system has none to a temporary file beside the
// final name, and become the file only when the member came out whole.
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
    // Open created the directory: nothing in it is older than this run.
    bool made() const { return made_; }

private:
    int fd_ = -1;
    std::string name_;
    bool made_ = false;
};

// What to do with a file of the member's name that exists already.
enum class Existing {
    Refuse,    // the member fails
    Replace,   // -f
    Keep,      // -k: the member is skipped
};

// The directories being written: the chain from the extraction directory
// to the member's directory, each entered (created when missing) the safe
// way and held open while the members that follow lie inside it, so that
// members of one directory cost it nothing.  A directory entry's time and
// mode wait until the archive's order leaves its directory (a mode
// without write permission would stop what is written into it, and
// writing into a directory changes its time): then they are set, and the
// directory is forgotten.  What is held is bounded by the depth of a path,
// not by the number of directories.
//
// An archive that comes back into a directory left before finds it by
// the access time that leaving set (the moment this run began, which
// nothing else gives a directory): the directory is held again with the
// time it was given and has it set once more when it is left.  A mode
// that takes away the owner's read, write or search permission is set
// only at the end (Finish), deepest first, with the directory opened
// again the safe way.
class DirectoryAttributes {
public:
    DirectoryAttributes();
    ~DirectoryAttributes();
    DirectoryAttributes(const DirectoryAttributes&) = delete;
    DirectoryAttributes& operator=(const DirectoryAttributes&) = delete;

    // Enters the directories `dirs` under `root`: the last one's
    // descriptor (root's when there is none), which stays valid until the
    // next call; -1 with `why` when one could not be created or entered.
    // The directories of the chain that `dirs` leaves are finished.
    int Enter(const ExtractRoot& root, const std::vector<std::string>& dirs, std::string& why);
    // Whether the directory Enter gave last was created by this run (so
    // that only this run's members can be in it).
    bool EnteredIsNew() const { return enteredIsNew_; }

    // A directory entry: enters (creates) `path` and gives it `attributes`
    // when the archive's order leaves it.
    bool Make(const ExtractRoot& root, const MemberPath& path, const EntryAttributes& attributes, std::string& why);

    // Leaves every directory (setting what waits) and sets the modes kept
    // for the end.  False, with `why` naming the first that failed, when
    // one failed, here or on an earlier leaving.
    bool Apply(const ExtractRoot& root, std::string& why);

private:
    struct Level {
        std::string name;
        int fd = -1;            // -1 below kHeldLevels: opened again when needed
        bool made = false;      // created by this run
        bool waiting = false;   // attributes to set when it is left
        bool modeSet = false;   // created with its mode
        EntryAttributes attributes;
    };
    struct LateMode {
        std::vector<std::string> dirs;
        uint32_t mode;
    };

    // Enter, with `last` (when not null) the attributes of the last
    // directory, a directory entry's.
    int EnterWith(const ExtractRoot& root, const std::vector<std::string>& dirs, const EntryAttributes* last,
                  std::string& why);
    // The descriptor of the first `depth` levels' last one (root's for 0).
    int Reach(const ExtractRoot& root, size_t depth);
    // Leaves the levels from `depth` on, deepest first.
    void LeaveTo(const ExtractRoot& root, size_t depth);
    // Sets what waits for the level `depth` - 1, with its descriptor `fd`.
    void Finish(size_t depth, int fd);
    void Failed(const std::string& why);

    std::vector<Level> levels_;
    std::vector<LateMode> lateModes_;
    int walkFd_ = -1;            // a level below kHeldLevels, opened by Reach
    bool enteredIsNew_ = false;
    struct timespec mark_ = {};  // the access time a finished directory gets
    std::string failure_;
};

// One member's file (or symbolic link) while it is written.  A file is an
// unnamed file in the member's directory (O_TMPFILE), linked to its name by
// Commit; where that is refused, and for a link, a temporary entry under
// a name of its own, renamed to the member's name by Commit.  Discard
// (or the object's end uncommitted) closes the unnamed file, which then
// goes, or removes the temporary entry.  A temporary entry is registered
// with the signal handlers, which remove it when a signal ends lzhview;
// an unnamed file goes by itself however lzhview ends.
class MemberFile {
public:
    MemberFile() = default;
    ~MemberFile();
    MemberFile(const MemberFile&) = delete;
    MemberFile& operator=(const MemberFile&) = delete;

    // Checks the name of `path` in the directory `dirFd` (which must stay
    // open until Commit or Discard): unless `existing` is Replace or the
    // directory is new (`newDir`), a name that exists already ends it
    // here: false, with `kept()` true for Keep and `why` set for Refuse.
    bool Prepare(int dirFd, bool newDir, const MemberPath& path, Existing existing, std::string& why);
    // Creates the file, with the mode of `attributes` under the umask.
    bool Create(const EntryAttributes& attributes, std::string& why);
    // Creates a symbolic link to `target`.
    bool CreateLink(const std::string& target, std::string& why);
    int fd() const { return fd_; }
    bool kept() const { return kept_; }

    // A member whose bytes are all in memory and known whole, in one
    // write under its own name, with its time: created only where no name
    // is (with Replace an existing one gives way as Commit does), and
    // removed again when the write or close fails.  While it is written the
    // name is registered with the signal handlers as a temporary file's.
    bool WriteWhole(const std::vector<uint8_t>& bytes, const EntryAttributes& attributes, Existing existing,
                    std::string& why);

    // Gives the entry its time, closes it and gives it the member's name
    // (unless `existing` is Replace never replacing anything that appeared
    // since; for Keep that is no failure, and `kept()` tells it).  With
    // Replace an existing file gives way in one rename: the name is the
    // old file or the new one at every moment.
    bool Commit(const EntryAttributes& attributes, Existing existing, std::string& why);
    // Removes the file.
    void Discard();

private:
    // Writes all of `bytes` to the file.
    bool WriteAll(const std::vector<uint8_t>& bytes, std::string& why);
    // Closes the file written; false with `why` when the close says that
    // not all of it arrived.
    bool CloseWritten(std::string& why);
    // Makes the temporary entry with `make` (true when it made one), under
    // a name of its own.
    template <typename Make>
    bool MakeTemporary(Make make, std::string& why);
    // Links the unnamed file as `name`.
    bool LinkUnnamed(const char* name);
    // Renames the temporary entry to the member's name; `replace` lets
    // it take the place of what is there.
    bool RenameTemporary(bool replace);
    // The failure of giving the entry its name, from errno.
    bool NameFailed(Existing existing, const char* what, std::string& why);

    int dirFd_ = -1;
    int fd_ = -1;
    bool unnamed_ = false;       // fd_ is an O_TMPFILE file
    std::string tempName_;
    std::string finalName_;
    std::string shown_;
    bool kept_ = false;
};

}  // namespace lzhview

#endif
