// Member paths turned into files under an extraction directory, the way a
// careful archiver writes them.  An archive is outside input: its paths
// may be absolute, carry drive letters or climb out with "..", and the
// directory may already hold symbolic links that point elsewhere.  Paths
// are refused when they try any of that; directories are created and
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
};

// Splits a member name into components (backslashes and slashes separate)
// and checks them.  False, with `why` set, for an absolute path, a drive
// letter, a ".." component, no name at all or a name that ends in a
// separator.  "." and empty components are dropped.  Components are the
// displayed (UTF-8) form of the name, or its bytes with `raw`.
bool MemberPathOf(const CharValues& name, bool raw, MemberPath& path, std::string& why);

// The extraction directory, opened once; created (one level) when missing.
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

// One member's file while it is written: a temporary file in the member's
// directory, renamed to the member's name by Commit, removed by Discard (or
// when the object ends uncommitted).
class MemberFile {
public:
    MemberFile() = default;
    ~MemberFile();
    MemberFile(const MemberFile&) = delete;
    MemberFile& operator=(const MemberFile&) = delete;

    // Creates the directories of `path` under `root` and the temporary file.
    // Without `overwrite`, a name that exists already is refused here.
    bool Create(const ExtractRoot& root, const MemberPath& path, bool overwrite, std::string& why);
    int fd() const { return fd_; }

    // Gives the file the member's modification time (a DOS date-time, taken
    // as local time), closes it and renames it to the member's name
    // (without `overwrite` never replacing anything that appeared since).
    bool Commit(uint32_t dosDateTime, bool overwrite, std::string& why);
    // Removes the temporary file.
    void Discard();

private:
    int dirFd_ = -1;
    int fd_ = -1;
    std::string tempName_;
    std::string finalName_;
};

}  // namespace lzhview

#endif
