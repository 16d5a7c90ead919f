// What lzhview's commands share: the archive opened and listed through
// the filter, the messages they print, and the extraction of rows that
// extract and salvage both do.
#ifndef LZHVIEW_COMMANDS_H
#define LZHVIEW_COMMANDS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "extract_files.h"
#include "filter_session.h"
#include "host_streams.h"
#include "member_details.h"
#include "options.h"
#include "progress.h"

namespace lzhview {

enum Status { kDone = 0, kMemberFailed = 1, kArchiveFailed = 2 };

// "lzhview: TEXT" on standard error.
void Message(const std::string& text);
// A usage error: the message and a pointer to --help; kArchiveFailed.
int Usage(const std::string& text);

// The archive opened and listed through the filter.
struct OpenArchive {
    host::Filter filter;
    std::string filterPath;
    ArchiveStream archive;
    Session session{filter};
    std::string name;
    uint32_t offset = 0;     // where in the file this opening starts (salvage opens it again further on)
    bool listed = false;     // the section ended
    uint32_t endPos = 0;     // where the header reader stops after the listing's last row
    ArchiveDetails details;  // what the four columns leave out, per row
    std::string failure;     // why it could not be opened or listed in full
    bool partial = false;    // the listing ended early, but the rows listed stand
};

// The most rows the filter lists (its location table's limit).
constexpr size_t kMostRows = 32768;

// "row N (name)", how a row is named in messages.
std::string Label(const Member& m);

// The byte at `at` of the archive; false past its end.
bool ByteAt(ArchiveStream& archive, uint32_t at, uint8_t& byte);

// Why the filter could not open the archive, from its result.
std::string OpenFailure(int32_t result, uint16_t filterId, const ArchiveStream& archive);

// Why the archive could not be read to the end: it shrank since it was
// opened, or a read failed.  Empty when neither.
std::string ArchiveFault(const ArchiveStream& archive);

// Why a listing ended before its end.
std::string ListFailure(const Session& s, const ArchiveStream& archive);

// Loads the filter and the archive, opens and lists it.  kDone, or the
// status to end with; a listing that fails part-way keeps its rows
// (`listed` false) and reports here.
//
// With `whole`, the archive is that one's file opened again from `offset`
// (a member header found there), as a plain archive.
int OpenAndList(const Options& o, OpenArchive& a, const ArchiveStream* whole = nullptr, uint32_t offset = 0);

// Why an extraction that did not come out whole failed, from what the
// host saw and the member's header: `out.written` bytes of the member `m`
// came out; a method outside the filter's method table is named, anything
// else is damaged or cut short.
std::string ExtractFailure(const OpenArchive& a, const Member& m, const Extraction& x, const FdOutputStream& out);

// A row without data, which the filter lists but has nothing to extract
// of: a directory entry or a symbolic link (method -lhd-).  What it is, or
// empty for a row with data (or without details).
std::string WithoutData(const OpenArchive& a, const Member& m);

// What ExtractRows wrote.
struct Written {
    uint32_t whole = 0;    // rows written (or kept)
    uint32_t failed = 0;   // rows and directory entries that failed or were refused
    bool interrupted = false;
};

// Writes the rows `rows` of `a` under `root`, with its selected directory
// entries among them in archive order (so that `directories` can set a
// directory's time when the archive leaves it).  False when the archive
// shrank or could not be read (the rows after are not tried).
bool ExtractRows(const Options& o, OpenArchive& a, const ExtractRoot& root, const std::vector<uint32_t>& rows,
                 ProgressBar& bar, DirectoryAttributes& directories, Written& written);

// The commands; each returns the exit status.
int RunList(const Options& o);
int RunCat(const Options& o);
int RunExtract(const Options& o);
int RunSalvage(const Options& o);
int RunTest(const Options& o);

}  // namespace lzhview

#endif
