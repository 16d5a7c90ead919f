#include "filter_session.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace lzhview {
namespace {

constexpr const char* kLibraryName = "libzuzad_ero.so";

// The directory holding this program, from /proc/self/exe.
std::string ProgramDirectory()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    if (slash == nullptr)
        return "";
    *slash = '\0';
    return path;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

Session* SessionOf(uint32_t user)
{
    return reinterpret_cast<Session*>(static_cast<uintptr_t>(user));
}

// The output routines: cdecl, every argument a 32-bit word, the two user
// words last (word 1 is the session).
uint32_t OnTextBegin(uint32_t user1, uint32_t)
{
    SessionOf(user1)->TextBegin();
    return 0;
}

uint32_t OnChar(uint32_t value, uint32_t user1, uint32_t)
{
    SessionOf(user1)->Char(value);
    return 0;
}

uint32_t OnCode(uint32_t code, uint32_t user1, uint32_t)
{
    SessionOf(user1)->Code(code);
    return 0;
}

uint32_t OnValue(uint32_t pointer, uint32_t user1, uint32_t)
{
    SessionOf(user1)->Value(reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(pointer)));
    return 0;
}

uint32_t OnBreak(uint32_t kind, uint32_t, uint32_t user1, uint32_t)
{
    return static_cast<uint32_t>(SessionOf(user1)->Break(kind));
}

uint32_t OnAbort(uint32_t, uint32_t user1, uint32_t)
{
    SessionOf(user1)->Abort();
    return 0;
}

uint32_t OnSectionName(uint32_t pointer, uint32_t user1, uint32_t)
{
    SessionOf(user1)->SectionName(reinterpret_cast<const char*>(static_cast<uintptr_t>(pointer)));
    return 0;
}

uint32_t OnColumn(uint32_t width, uint32_t labelId, uint32_t, uint32_t user1, uint32_t)
{
    SessionOf(user1)->ColumnAnnounced(width, labelId);
    return 0;
}

// Whether the archive starts with what a member header starts with: a
// method field "-l??-" at offset 2.  A header of a level the filter does
// not read still has one, and is better reported by the filter's listing
// than taken for a self-extracting file.
bool StartsWithHeader(const uint8_t* b, uint32_t size)
{
    return size >= 21 && b[2] == '-' && b[3] == 'l' && b[6] == '-';
}

}  // namespace

bool LoadFilter(host::Filter& filter, const std::string& option, std::string& path, std::string& error)
{
    std::vector<std::string> candidates;
    const char* env = getenv("LZHVIEW_FILTER");
    if (!option.empty()) {
        candidates.push_back(option);
    } else if (env != nullptr && *env != '\0') {
        candidates.push_back(env);
    } else {
        std::string dir = ProgramDirectory();
        candidates.push_back(dir + "/../lib/" + kLibraryName);
#ifdef LZHVIEW_LIBDIR_FROM_BINDIR
        std::string installed = dir + "/" + LZHVIEW_LIBDIR_FROM_BINDIR + "/" + kLibraryName;
        if (installed != candidates[0])
            candidates.push_back(installed);
#endif
        std::string looked;
        for (const std::string& c : candidates)
            looked += (looked.empty() ? "" : ", ") + c;
        // Only a library that is there: a missing one is reported below.
        while (!candidates.empty() && !Exists(candidates.front()))
            candidates.erase(candidates.begin());
        if (candidates.empty()) {
            error = "no filter library next to this program (" + looked +
                    "); name one with --filter PATH or LZHVIEW_FILTER";
            return false;
        }
    }
    path = candidates.front();
    if (!filter.Load(path)) {
        error = filter.error;
        return false;
    }
    if (filter.streamOpen == nullptr || filter.streamRead == nullptr || filter.doSpecial == nullptr) {
        error = path + ": its routine table lacks entry points";
        return false;
    }
    return true;
}

std::string FilterBuildStamp(host::Filter& filter)
{
    char date[64] = {}, time[64] = {};
    bool hasDate = filter.getInfo(date, ZE_INFO_BUILD_DATE) != 0;
    bool hasTime = filter.getInfo(time, ZE_INFO_BUILD_TIME) != 0;
    date[sizeof date - 1] = time[sizeof time - 1] = '\0';
    std::string out = hasDate ? date : "";
    if (hasTime)
        out += (out.empty() ? "" : " ") + std::string(time);
    return out;
}

uint16_t ChooseFilterId(const ArchiveStream& archive, FilterChoice choice)
{
    if (choice == FilterChoice::Plain)
        return ZE_FILTER_PLAIN;
    if (choice == FilterChoice::Sfx)
        return ZE_FILTER_SFX;
    const uint8_t* b = archive.start;
    uint32_t n = archive.startSize;
    bool executable = n >= 2 && b[0] == 'M' && b[1] == 'Z';
    // Only an end marker alone (or nothing) is an empty archive: a file
    // that begins with a zero byte and goes on (an Amiga program begins
    // 00 00 03 F3) is searched for its archive.
    bool emptyArchive = archive.size == 0 || (archive.size == 1 && b[0] == 0);
    if (executable || (!emptyArchive && !StartsWithHeader(b, n)))
        return ZE_FILTER_SFX;
    return ZE_FILTER_PLAIN;
}

Session::Session(host::Filter& filter) : filter_(filter) {}

int32_t Session::Open(ArchiveStream& archive, uint16_t filterId)
{
    host::FilterInstance& instance = instance_.emplace(filter_);
    if (instance.inst == nullptr)
        return host::FilterInstance::kNoInstance;
    const struct {
        uint32_t id;
        void* routine;
    } routines[] = {
        {ZE_RTN_TEXT_BEGIN, reinterpret_cast<void*>(&OnTextBegin)},
        {ZE_RTN_CHAR, reinterpret_cast<void*>(&OnChar)},
        {ZE_RTN_CODE, reinterpret_cast<void*>(&OnCode)},
        {ZE_RTN_VALUE, reinterpret_cast<void*>(&OnValue)},
        {ZE_RTN_BREAK, reinterpret_cast<void*>(&OnBreak)},
        {ZE_RTN_ABORT, reinterpret_cast<void*>(&OnAbort)},
        {ZE_RTN_SECTION_NAME, reinterpret_cast<void*>(&OnSectionName)},
        {ZE_RTN_COLUMN, reinterpret_cast<void*>(&OnColumn)},
    };
    for (const auto& r : routines)
        instance.Install(r.id, r.routine);
    instance.SetUser(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), 0);

    archive.pos = 0;
    int32_t result = instance.Open(archive.stream(), filterId, "");
    if (result != ZE_OPEN_OK)
        return result;
    const VwOpenInfo& info = instance.openInfo;
    formatName_.assign(info.formatName, strnlen(info.formatName, sizeof info.formatName));
    firstHeaderPos_ = SavedPosition();
    return result;
}

uint32_t Session::SavedPosition()
{
    uint8_t save[ZE_SAVE_RECORD_SIZE] = {};
    instance_->GetData(save);
    return static_cast<uint32_t>(save[0] | save[1] << 8 | save[2] << 16) | static_cast<uint32_t>(save[3]) << 24;
}

uint32_t Session::resumePos()
{
    return instance_ ? SavedPosition() : 0;
}

bool Session::List(const RowCheck& keepGoing)
{
    keepGoing_ = keepGoing;
    while (!ended_ && !failed_ && !stoppedByHost_) {
        size_t before = members_.size();
        int32_t result = instance_->Read();
        if (result != ZE_READ_OK || abortCalled_) {
            failed_ = true;
            break;
        }
        // A call that ends neither at a row nor at the section's end would
        // repeat itself for ever.
        if (!ended_ && !stoppedByHost_ && members_.size() == before) {
            failed_ = true;
            break;
        }
    }
    keepGoing_ = nullptr;
    return ended_;
}

Extraction Session::Extract(uint32_t row, VwStream* output, const ProgressSink& progress)
{
    Extraction x;
    progress_ = &progress;
    extraction_ = &x;
    abortCalled_ = false;
    x.resultWord = instance_
                       ->Extract(row, output, &Session::ProgressRoutine,
                                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)))
                       .resultWord;
    x.aborted = abortCalled_;
    if (x.aborted)
        x.resultWord = ZE_EXTRACT_FAILED;
    progress_ = nullptr;
    extraction_ = nullptr;
    return x;
}

int32_t Session::ProgressRoutine(uint32_t user, uint32_t percent)
{
    Session* self = SessionOf(user);
    Extraction& x = *self->extraction_;
    ++x.progressCalls;
    if (x.stopped)
        return 1;
    x.stopped = (*self->progress_)(percent);
    return x.stopped ? 1 : 0;
}

void Session::TextBegin()
{
    inText_ = true;
    text_.clear();
}

void Session::Char(uint32_t value)
{
    if (inText_)
        text_.push_back(static_cast<uint16_t>(value));
}

void Session::Code(uint32_t)
{
    if (!inText_)
        return;
    inText_ = false;
    // Copied at its own length; text_ keeps its room for the next field.
    CharValues& field = rowValues_ == 0 ? row_.name : row_.system;
    field.assign(text_.begin(), text_.end());
    if (rowValues_ == 0)
        row_.hasName = true;
}

void Session::Value(const uint32_t* value)
{
    if (rowValues_ == 0)
        row_.size = *value;
    else
        row_.dateTime = *value;
    ++rowValues_;
}

int32_t Session::Break(uint32_t kind)
{
    if (kind == ZE_BREAK_END_OF_SECTION)
        ended_ = true;
    if (kind != ZE_BREAK_ROW)
        return 0;
    row_.row = static_cast<uint32_t>(members_.size());
    members_.push_back(std::move(row_));
    row_ = Member();
    rowValues_ = 0;
    if (keepGoing_ && !keepGoing_()) {
        stoppedByHost_ = true;
        return 1;
    }
    return 0;
}

void Session::Abort()
{
    abortCalled_ = true;
}

void Session::SectionName(const char* text)
{
    sectionName_ = text != nullptr ? text : "";
}

void Session::ColumnAnnounced(uint32_t width, uint32_t labelId)
{
    columns_.push_back(Column{width, labelId});
}

}  // namespace lzhview
