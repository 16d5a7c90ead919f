// One archive opened through the filter, driven the way a host drives it:
// the library found and loaded, an instance record, the output routines
// that collect the section description and the rows, the open with a
// filter id, the listing until the section ends, extraction of listed rows
// into host output streams with a progress routine, then close and free.
#ifndef LZHVIEW_FILTER_SESSION_H
#define LZHVIEW_FILTER_SESSION_H

#include <stdint.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host_streams.h"
#include "instance/filter.h"
#include "instance/filter_instance.h"
#include "names.h"
#include "zuzad_ero.h"

namespace lzhview {

// Loads the filter library: the one named by --filter (`option`), else by
// $LZHVIEW_FILTER, else the one next to this program
// (../lib/libzuzad_ero.so from the executable's directory, or the library
// directory of the installation).  `path` receives the library's path;
// false with `error` set when none loads.
bool LoadFilter(host::Filter& filter, const std::string& option, std::string& path, std::string& error);

// The build date and time the filter reports (information types 8 and 9),
// "Mmm dd yyyy hh:mm:ss"; empty when it answers neither.
std::string FilterBuildStamp(host::Filter& filter);

// One listed row: the four fields in the order the filter emits them.
struct Member {
    uint32_t row = 0;
    CharValues name;
    bool hasName = false;     // the filter emits no text for a name it cannot hold
    uint32_t size = 0;
    uint32_t dateTime = 0;    // DOS date in the high half, DOS time in the low half
    CharValues system;
};

// A column the filter announced: width and label id.
struct Column {
    uint32_t width = 0;
    uint32_t labelId = 0;
};

enum class FilterChoice { Auto, Plain, Sfx };

// 1813 unless the archive starts with an executable stub ("MZ") or its
// first bytes are neither a member header's (a method field "-l??-" at
// offset 2) nor an empty archive (nothing, or one zero byte, the end
// marker), then 1814.
uint16_t ChooseFilterId(const ArchiveStream& archive, FilterChoice choice);

// Receives the progress calls of an extraction (percent 0-100); answering
// true asks the filter to stop.
using ProgressSink = std::function<bool(uint32_t percent)>;

struct Extraction {
    uint16_t resultWord = ZE_EXTRACT_FAILED;
    bool aborted = false;           // the filter called RtnAbort
    int progressCalls = 0;
    bool stopped = false;           // the sink answered "stop"
};

class Session {
public:
    explicit Session(host::Filter& filter);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // VwStreamOpen with the filter id, then VwStreamSection.  The result of
    // VwStreamOpen (0, -2, -6, -7; 1 when no instance could be allocated).
    int32_t Open(ArchiveStream& archive, uint16_t filterId);

    // VwStreamRead until the section ends, it fails, or `keepGoing` answers
    // false at a row break.  True when the section ended; otherwise
    // `failed()` tells the filter reported a failure and `stoppedByHost()`
    // that `keepGoing` ended the walk.
    using RowCheck = std::function<bool()>;
    bool List(const RowCheck& keepGoing);

    // VwDoSpecial for a listed row into `output`.
    Extraction Extract(uint32_t row, VwStream* output, const ProgressSink& progress);

    const std::vector<Member>& members() const { return members_; }
    // Where the listing started: the first header, as the filter's save
    // record gives it after the open.
    uint32_t firstHeaderPos() const { return firstHeaderPos_; }
    // Where the listing would go on: the header after the last row (the
    // filter's save record).
    uint32_t resumePos();
    const std::vector<Column>& columns() const { return columns_; }
    const std::string& sectionName() const { return sectionName_; }
    const std::string& formatName() const { return formatName_; }
    bool failed() const { return failed_; }
    bool stoppedByHost() const { return stoppedByHost_; }

    // Output routine bodies (public for the routines' trampolines).
    void TextBegin();
    void Char(uint32_t value);
    void Code(uint32_t code);
    void Value(const uint32_t* value);
    int32_t Break(uint32_t kind);
    void Abort();
    void SectionName(const char* text);
    void ColumnAnnounced(uint32_t width, uint32_t labelId);
    static int32_t ProgressRoutine(uint32_t user, uint32_t percent);

private:
    host::Filter& filter_;
    // Made by Open(), once the filter is loaded; it closes and frees the
    // instance record when the session goes.
    std::optional<host::FilterInstance> instance_;
    uint32_t firstHeaderPos_ = 0;
    uint32_t SavedPosition();

    std::vector<Member> members_;
    std::vector<Column> columns_;
    std::string sectionName_;
    std::string formatName_;

    // The row being assembled: text fields before its first value are the
    // name, after it the system; values are the size, then the date-time.
    Member row_;
    int rowValues_ = 0;
    bool inText_ = false;
    CharValues text_;

    bool ended_ = false;
    bool failed_ = false;
    bool abortCalled_ = false;
    bool stoppedByHost_ = false;
    RowCheck keepGoing_ = nullptr;

    const ProgressSink* progress_ = nullptr;
    Extraction* extraction_ = nullptr;
};

}  // namespace lzhview

#endif
