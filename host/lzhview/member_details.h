// What the filter's four columns leave out: each member's method, packed
// size, CRC-16, header level, originating system, Unix time and mode,
// whether it is a directory or a symbolic link, and where its header lies.
// The headers are read a second time, after the filter's listing, by the
// filter's own header reader (the catalogue sources compiled into
// lzhview), from the position where the filter's listing started, and
// matched to the filter's rows in order: a header whose name ends in a
// backslash character is a directory entry and no row, as in the filter's
// listing; every other header is the next row.  Every field comes from the
// header record the reader fills; nothing here reads header bytes itself.
#ifndef LZHVIEW_MEMBER_DETAILS_H
#define LZHVIEW_MEMBER_DETAILS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "filter_session.h"
#include "names.h"
#include "zuzad_ero.h"

namespace lzhview {

enum class EntryKind { File, Directory, Symlink };

struct MemberDetails {
    uint32_t headerPos = 0;      // stream offset of the header
    uint32_t dataPos = 0;        // of the packed data
    uint32_t nextPos = 0;        // of the next header
    char method[6] = {};         // such as "-lh5-"
    uint32_t packedSize = 0;     // bytes of packed data (level 1: without the extended headers)
    uint32_t originalSize = 0;
    uint8_t level = 0;
    uint32_t dosDateTime = 0;    // DOS date in the high half (level 2: from its Unix time, as UTC)
    std::string osName;          // the system as the filter names it ("MSDOS", "UNIX", "Unknown")

    bool hasCrc = false;
    uint16_t crc = 0;            // CRC-16 of the member's bytes
    bool hasSystem = false;
    uint8_t system = 0;          // originating system byte (see SystemName)
    bool hasUnixTime = false;
    uint32_t unixTime = 0;       // seconds since 1970-01-01 UTC
    bool hasUnixMode = false;
    uint16_t unixMode = 0;       // file type and permission bits
    bool hasOwner = false;
    uint16_t uid = 0, gid = 0;

    EntryKind kind = EntryKind::File;
    // The name as the reader gives it, as the filter's character values
    // (the row's name for a row).  A symbolic link's name is `name|target`:
    // linkAt is where that '|' is in the name's bytes (npos for others).
    CharValues name;
    size_t linkAt = npos;
    int32_t row = -1;            // the filter's row; -1 for a directory entry or an unmatched header

    static constexpr size_t npos = static_cast<size_t>(-1);

    // A directory entry, which the filter lists no row for: its name ends
    // in a backslash character.
    bool IsDirectoryEntry() const { return !name.empty() && name.back() == '\\'; }

    // A symbolic link's own name and its target (character values).
    CharValues LinkName() const;
    CharValues LinkTarget() const;
};

struct ArchiveDetails {
    // Every header read, in archive order, but the directory entries (which
    // are no rows); of those only where their headers lie, in archive order,
    // so that an archive of a great many directories costs four bytes each
    // here (DetailsReader reads one again).
    std::vector<MemberDetails> entries;
    std::vector<uint32_t> directoryEntries;
    std::vector<int32_t> rowEntry;        // per filter row: index into entries, -1 when not matched
    // Every row of the filter has its details.
    bool complete = false;

    // The details of a row, or null when that row has none.
    const MemberDetails* ForRow(uint32_t row) const;
};

// Reads every header of `archive` from `start` (where the filter's listing
// started: Session::firstHeaderPos) to the end of the archive or the first
// header the reader refuses, and matches them to `rows`.  A header whose
// name differs from its row's ends the matching: that row and the ones
// after it get no details.
void ReadDetails(VwStream* archive, uint32_t start, const std::vector<Member>& rows, ArchiveDetails& out);

// Reads the details of single headers of an archive again, one after the
// other, with one reader and its buffer: a directory entry's, from its
// position in ArchiveDetails::directoryEntries.  The stream is left where
// it stood after each read.
class DetailsReader {
public:
    explicit DetailsReader(VwStream* archive);
    ~DetailsReader();
    DetailsReader(const DetailsReader&) = delete;
    DetailsReader& operator=(const DetailsReader&) = delete;

    // The header at `pos`; false when the reader refuses it (or no memory).
    bool Read(uint32_t pos, MemberDetails& out);

private:
    struct State;
    State* state_;
};

// The directory entries, which are no rows, in archive order: those whose
// names end in a backslash (only their header positions are kept; each is
// read again here), and headers of -lhd- entries after the rows stopped
// matching the filter's.
class DirectoryEntries {
public:
    DirectoryEntries(const ArchiveDetails& details, VwStream* archive) : details_(details), reader_(archive) {}

    // Each of those that come before row `row`, in order, to
    // `visit(pos, d, read)` (`read` false when its header could not be read
    // again), which answers false to stop.  For a row without details,
    // whose header's place is not known, and for UINT32_MAX (after the last
    // row), that is all that are left.
    template <typename Visit>
    void VisitBeforeRow(uint32_t row, Visit visit)
    {
        const MemberDetails* r = row == UINT32_MAX ? nullptr : details_.ForRow(row);
        const uint32_t limit = r != nullptr ? r->headerPos : UINT32_MAX;
        uint32_t pos = 0;
        MemberDetails d;
        bool read = false;
        while (Next(limit, pos, d, read) && visit(pos, d, read)) {
        }
    }

private:
    // The next one whose header lies before `limit`: its position, and its
    // details in `d` (`read` false when its header could not be read
    // again).  False when there is none.
    bool Next(uint32_t limit, uint32_t& pos, MemberDetails& d, bool& read);

    const ArchiveDetails& details_;
    DetailsReader reader_;
    size_t named_ = 0, other_ = 0;
};

// Where the header reader stops when it walks the headers of `archive`
// from `from`: the offset of the first header it does not read (a zero
// byte that ends the archive, a header cut by the end of the file or one
// it refuses), or the end of the archive.
uint32_t HeadersEnd(VwStream* archive, uint32_t from);

// The originating system by name ("MS-DOS", "Unix", "Amiga", ...);
// "unknown" for a byte no archiver is known to write.
const char* SystemName(uint8_t system);

}  // namespace lzhview

#endif
