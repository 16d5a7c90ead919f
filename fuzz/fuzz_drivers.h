// What the fuzz targets do with one input, written against the host
// interface only (host::FilterInstance and the routine table of its
// host::Filter), so that the same code runs inside the libFuzzer targets
// (filter linked in, reached through dlopen of the program itself) and in
// the host tests that replay the regression inputs (filter loaded as the
// shared library).  The one look inside the instance record is the check
// that the buffers are unlocked (host::BuffersUnlocked), which no call of
// the interface can show.
//
// Each driver returns an empty string when every check held, or a short
// description of the first broken one.  Memory errors are left to the
// sanitizers and to valgrind.
//
// Input of the archive driver:
//   byte 0      flags: bit 0 open as self-extracting (1814) only, else
//               as 1813 and then as 1814,
//               bit 1 archive reads deliver at most a few bytes at a time,
//               bit 2 one archive read fails
//   bytes 1-4   seed of the schedule: pauses, save records, restores,
//               cancels, short writes
//   bytes 5-    the archive stream
// Input of a member driver:
//   byte 0      bits 0-1 the method of the family, bits 2-3 a host fault
//               in the extraction (none, stop at a progress call, a short
//               write, archive reads failing from a packed byte on), bits
//               4-7 at which call (or 16 packed bytes each)
//   bytes 1-3   original size, little-endian, 14 bits used: below
//               kOutputCap, so that every member comes out whole
//   bytes 4-    the member's packed bytes
#ifndef FUZZ_FUZZ_DRIVERS_H
#define FUZZ_FUZZ_DRIVERS_H

#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "../tools/lib/archive_writer.h"
#include "../vu_dov/decoders/lzh_init.h"
#include "harness/instance_probe.h"
#include "harness/mem_stream.h"
#include "harness/recorder.h"
#include "instance/filter.h"
#include "instance/filter_instance.h"

namespace fuzzing {

// Bytes an extraction of the archive driver delivers before the host
// answers "stop": damaged headers claim sizes up to 4 GiB, and a host gives
// up on those too.  Every byte past the first few windows costs time in
// the decoding loops and finds little that those windows did not.
constexpr uint32_t kOutputCap = 1u << 14;
constexpr uint32_t kMemberSizeMask = kOutputCap - 1;
constexpr size_t kMemberPrefix = 4;
constexpr size_t kArchivePrefix = 5;

// Method index (the slot in the method table) of each member target.
enum class Family { St1, St0, Dyn, Lzs, Lz5, Stx };

inline const char* MethodName(int methodIndex)
{
    return kMethodNames[methodIndex];
}

inline int MethodOf(Family family, uint8_t selector)
{
    switch (family) {
    case Family::St1: {
        static const int kBlockMethods[] = {kMethodLh5, kMethodLh4, kMethodLh6, kMethodLh7};
        return kBlockMethods[selector & 3];
    }
    case Family::St0: return (selector & 1) ? kMethodLh1 : kMethodLh3;
    case Family::Dyn: return (selector & 1) ? kMethodLh1 : kMethodLh2;
    case Family::Lzs: return kMethodLzs;
    case Family::Lz5: return kMethodLz5;
    case Family::Stx: return kMethodLhx;
    }
    return kMethodLh5;
}

// A small deterministic generator: the schedule of a run follows from
// the input alone, so every finding replays.
struct Schedule {
    uint32_t state;
    explicit Schedule(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    bool OneIn(uint32_t n) { return Next() % n == 0; }
};

// A level-0 member header for `method` with the tail that ends with the
// name (D = 20): it carries no CRC-16, so an extraction's result word is
// the decoder's own and not a CRC mismatch of the fuzzed bytes.
inline std::vector<uint8_t> Level0Header(const char* method, uint32_t packed, uint32_t original,
                                         const char* name)
{
    size_t n = strlen(name);
    std::vector<uint8_t> h(22 + n, 0);
    h[0] = static_cast<uint8_t>(20 + n);
    memcpy(&h[2], method, 5);
    for (int i = 0; i < 4; ++i) {
        h[7 + i] = static_cast<uint8_t>(packed >> (8 * i));
        h[11 + i] = static_cast<uint8_t>(original >> (8 * i));
    }
    h[15] = 0x00;   // 12:00:00
    h[16] = 0x60;
    h[17] = 0x21;   // 1996-01-01
    h[18] = 0x20;
    h[19] = 0x20;
    h[20] = 0;
    h[21] = static_cast<uint8_t>(n);
    memcpy(&h[22], name, n);
    lzhtools::FixLevel01Checksum(h.data());
    return h;
}

// The input of a member target for packed bytes of `methodIndex`.
inline std::vector<uint8_t> MemberInput(Family family, int methodIndex, uint32_t originalSize,
                                        const uint8_t* packed, size_t size)
{
    uint8_t selector = 0;
    while (selector < 3 && MethodOf(family, selector) != methodIndex)
        ++selector;
    std::vector<uint8_t> in = {selector, static_cast<uint8_t>(originalSize),
                               static_cast<uint8_t>(originalSize >> 8),
                               static_cast<uint8_t>((originalSize >> 16) & 1)};
    in.insert(in.end(), packed, packed + size);
    return in;
}

// One extraction as the host sees it.
struct Extraction {
    uint16_t resultWord = 0xFFFF;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> percents;
    std::string events;        // 'W' a write, 'S' a short write, 'P' progress, 'X' progress answered stop
    bool aborted = false;      // RtnAbort was called
    bool stopped = false;      // the progress routine answered stop
    bool capped = false;       // ... and only because kOutputCap bytes came out
    bool shortWrite = false;
};

struct ExtractFaults {
    int stopAtProgress = -1;   // progress call (0-based) answered with stop
    int shortWriteAt = -1;     // write (0-based) that accepts one byte less
    bool stopPastCap = true;   // stop once kOutputCap bytes came out
};

struct ProgressLog {
    Extraction* x;
    const ExtractFaults* faults;
    const uint32_t* written;
};

inline int32_t LogProgress(uint32_t user, uint32_t percent)
{
    ProgressLog* log = reinterpret_cast<ProgressLog*>(static_cast<uintptr_t>(user));
    int call = static_cast<int>(log->x->percents.size());
    log->x->percents.push_back(percent);
    bool asked = call == log->faults->stopAtProgress;
    bool full = log->faults->stopPastCap && *log->written >= kOutputCap;
    bool stop = asked || full;
    log->x->events += stop ? 'X' : 'P';
    if (stop && !log->x->stopped)
        log->x->capped = !asked;
    log->x->stopped |= stop;
    return stop ? 1 : 0;
}

// VwDoSpecial of `row` of an open instance whose output routines `rec`
// records, into a fresh memory stream.
inline Extraction Extract(host::FilterInstance& instance, host::Recorder& rec, uint32_t row,
                          const ExtractFaults& faults)
{
    Extraction x;
    host::MemStream out;
    uint32_t written = 0;
    out.onWrite = [&](host::MemStream&, uint32_t offered, uint32_t& accepted) {
        bool cut = out.writes - 1 == faults.shortWriteAt && offered > 0;
        if (cut)
            accepted = offered - 1;
        x.events += cut ? 'S' : 'W';
        x.shortWrite |= cut;
        written += accepted;
    };
    ProgressLog log{&x, &faults, &written};
    size_t aborts = rec.CallsOf(ZE_RTN_ABORT).size();
    uint32_t user = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&log));
    x.resultWord = instance.Extract(row, out.stream(), &LogProgress, user).resultWord;
    x.aborted = rec.CallsOf(ZE_RTN_ABORT).size() > aborts;
    x.bytes = out.written;
    return x;
}

// Checks that hold for every extraction of a listed member of `size`
// bytes; empty when all hold.
inline std::string CheckExtraction(const Extraction& x, uint32_t size)
{
    if (x.resultWord > 1)
        return "result word neither 0 nor 1";
    if (x.bytes.size() > size)
        return "more bytes than the member's original size";
    for (uint32_t p : x.percents)
        if (p > 100)
            return "progress above 100";
    if (x.resultWord == 0 && x.bytes.size() != size)
        return "success reported for an incomplete member";
    if (x.resultWord == 0 && x.shortWrite)
        return "success reported after a short write";
    // A stop counts unless it answered the final call of 100, whose answer
    // is ignored.
    size_t stop = x.events.find('X');
    bool finalCall = stop != std::string::npos && stop == x.events.size() - 1 && x.percents.back() == 100;
    if (x.resultWord == 0 && stop != std::string::npos && !finalCall)
        return "success reported after the host asked to stop";
    if (stop != std::string::npos) {
        std::string after = x.events.substr(stop + 1);
        if (after.find_first_of("WS") != std::string::npos)
            return "bytes written after the host asked to stop";
        if (after.size() > 1 || (after.size() == 1 && x.percents.back() != 100))
            return "progress reported after a stop other than the final 100";
    }
    size_t cut = x.events.find('S');
    if (cut != std::string::npos && x.events.find_first_of("WS", cut + 1) != std::string::npos)
        return "bytes written after a short write";
    if (x.resultWord == 0 && (x.percents.empty() || x.percents.back() != 100))
        return "success without a final progress of 100";
    return {};
}

// An open instance on one archive stream, its output routines recorded.
struct Open : host::FilterInstance {
    host::MemStream archive;
    host::Recorder rec;

    Open(host::Filter& filter, const std::vector<uint8_t>& bytes) : FilterInstance(filter), archive(bytes)
    {
        rec.Install(filter, inst);
    }
    // Closed here, while the archive stream is still there.
    ~Open() { Close(); }

    // FilterInstance::Open of the archive (then the section).
    int32_t Start(uint16_t filterId) { return FilterInstance::Open(archive.stream(), filterId, "fuzz.lzh"); }
    uint16_t RowCount()
    {
        uint8_t save[ZE_SAVE_RECORD_SIZE];
        GetData(save);
        return static_cast<uint16_t>(save[4] | save[5] << 8);
    }
};

struct Listed {
    std::map<uint32_t, host::Row> rows;   // by row number
    bool ended = false;                    // RtnBreak(2, 0) was reached
    bool failed = false;                   // a call returned 1
};

inline bool SameRow(const host::Row& a, const host::Row& b)
{
    return a.name == b.name && a.size == b.size && a.dateTime == b.dateTime && a.system == b.system &&
           a.nameEmitted == b.nameEmitted;
}

// Lists through VwStreamRead, pausing where `schedule` says, keeping save
// records and restoring some of them.  With `repeatable` (no archive fault
// armed) a row listed again after a restore equals its first listing; a
// failed read inside a header ends the listing there, and a replay lists
// on past it.  A listing that does not end
// within `maxCalls` calls is reported as looping.
inline std::string List(Open& o, Schedule& schedule, Listed& listed,
                        std::vector<std::vector<uint8_t>>* saves, int maxCalls, int restores, bool repeatable)
{
    o.rec.breakAnswer = [&](int) { return schedule.OneIn(3) ? 1 : 0; };
    for (int call = 0; call < maxCalls; ++call) {
        uint16_t first = o.RowCount();
        o.rec.Clear();
        int32_t result = o.Read();
        if (!host::BuffersUnlocked(o.inst))
            return "VwStreamRead left the buffers locked";
        if (result != 0 && result != 1)
            return "VwStreamRead result neither 0 nor 1";
        std::vector<host::Row> rows = o.rec.Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            uint32_t number = first + static_cast<uint32_t>(i);
            auto known = listed.rows.find(number);
            if (repeatable && known != listed.rows.end() && !SameRow(known->second, rows[i]))
                return "a replayed row differs from its first listing";
            listed.rows[number] = rows[i];
        }
        if (result == 1) {
            if (o.rec.calls.empty() || o.rec.calls.back().id != ZE_RTN_ABORT)
                return "VwStreamRead failed without RtnAbort";
            listed.failed = true;
            return {};
        }
        const std::vector<host::RtnCall>& calls = o.rec.calls;
        bool ended = !calls.empty() && calls.back().id == ZE_RTN_BREAK &&
                     calls.back().args[0] == ZE_BREAK_END_OF_SECTION;
        if (!ended && (calls.empty() || calls.back().id != ZE_RTN_BREAK))
            return "VwStreamRead returned 0 neither at a row break nor at the end";
        if (saves != nullptr && !ended && schedule.OneIn(3)) {
            saves->emplace_back(ZE_SAVE_RECORD_SIZE);
            o.GetData(saves->back().data());
        }
        if (saves != nullptr && !saves->empty() && restores > 0 && schedule.OneIn(5)) {
            --restores;
            o.SetData((*saves)[schedule.Next() % saves->size()].data());
            continue;
        }
        if (ended) {
            listed.ended = true;
            return {};
        }
    }
    return "the listing does not end";
}

inline ExtractFaults RandomFaults(Schedule& schedule)
{
    ExtractFaults faults;
    if (schedule.OneIn(3))
        faults.stopAtProgress = static_cast<int>(schedule.Next() % 4);
    if (schedule.OneIn(3))
        faults.shortWriteAt = static_cast<int>(schedule.Next() % 4);
    return faults;
}

// Every listed row (and the first row past them) extracted, some twice;
// with `repeatable` (no archive fault armed) a row extracted twice without
// a stop or a short write gives the same result both times.  A stop at
// kOutputCap comes at the same byte each time, so it counts as no stop.
inline std::string ExtractAll(Open& o, Schedule& schedule, const Listed& listed, uint16_t filled, bool repeatable)
{
    std::map<uint32_t, Extraction> clean;
    for (uint32_t row = 0; row <= filled; ++row) {
        auto known = listed.rows.find(row);
        for (int round = 0; round < 2; ++round) {
            ExtractFaults faults = round == 0 ? ExtractFaults{} : RandomFaults(schedule);
            if (round == 1 && faults.stopAtProgress < 0 && faults.shortWriteAt < 0 && !schedule.OneIn(2))
                continue;
            Extraction x = Extract(o, o.rec, row, faults);
            if (!host::BuffersUnlocked(o.inst))
                return "VwDoSpecial left the buffers locked";
            if (known == listed.rows.end()) {
                // Not listed in this instance (past the listing, or skipped
                // by a restored save record): never a success.
                if (x.resultWord != 1 || !x.aborted)
                    return "a row not listed was extracted without failure and RtnAbort";
                continue;
            }
            std::string broken = CheckExtraction(x, known->second.size);
            if (!broken.empty())
                return broken + " (row " + std::to_string(row) + ")";
            bool faultFree = (!x.stopped || x.capped) && !x.shortWrite;
            if (faultFree && repeatable) {
                auto earlier = clean.find(row);
                if (earlier == clean.end())
                    clean[row] = x;
                else if (earlier->second.bytes != x.bytes || earlier->second.resultWord != x.resultWord)
                    return "extracting a row twice gives different results";
            }
        }
    }
    return {};
}

// The listing of `bytes` as 1813 or 1814: pauses, saves, restores,
// extractions with cancels and short writes; then a second instance that
// restores a save record of the first before it has listed anything.
inline std::string RunArchive(host::Filter& f, const uint8_t* data, size_t size)
{
    uint8_t prefix[kArchivePrefix] = {};
    memcpy(prefix, data, size < kArchivePrefix ? size : kArchivePrefix);
    std::vector<uint8_t> bytes;
    if (size > kArchivePrefix)
        bytes.assign(data + kArchivePrefix, data + size);
    uint32_t seed = static_cast<uint32_t>(prefix[1] | prefix[2] << 8 | prefix[3] << 16 | prefix[4] << 24);
    Schedule schedule(seed);
    // Every header takes at least 22 bytes and lies beyond the one before.
    int maxCalls = static_cast<int>(bytes.size() / 22) + 4;

    for (uint16_t filterId : {ZE_FILTER_PLAIN, ZE_FILTER_SFX}) {
        if ((prefix[0] & 1) && filterId == ZE_FILTER_PLAIN)
            continue;
        std::vector<std::vector<uint8_t>> saves;
        Listed first;
        {
            Open o(f, bytes);
            if (prefix[0] & 2)
                o.archive.faults.maxDelivered = 1 + schedule.Next() % 7;
            if (prefix[0] & 4)
                o.archive.faults.failReadAtCall = static_cast<int>(schedule.Next() % 64);
            int32_t opened = o.Start(filterId);
            if (opened == ZE_OPEN_NO_ARCHIVE && filterId == ZE_FILTER_SFX)
                continue;
            if (opened != 0)
                return "open failed with " + std::to_string(opened);
            if (!host::BuffersUnlocked(o.inst))
                return "VwStreamOpen left the buffers locked";
            bool repeatable = (prefix[0] & 6) == 0;
            std::string broken = List(o, schedule, first, &saves, maxCalls * 3, 2, repeatable);
            if (!broken.empty())
                return broken;
            uint16_t filled = static_cast<uint16_t>(first.rows.empty() ? 0 : first.rows.rbegin()->first + 1);
            broken = ExtractAll(o, schedule, first, filled, repeatable);
            if (!broken.empty())
                return broken;
        }
        if (saves.empty() || (prefix[0] & 6))
            continue;
        // A save record restored in a fresh open of the same archive.
        Open o(f, bytes);
        if (o.Start(filterId) != 0)
            return "a second open of the same archive failed";
        o.SetData(saves[schedule.Next() % saves.size()].data());
        Listed second;
        std::string broken = List(o, schedule, second, nullptr, maxCalls, 0, true);
        if (!broken.empty())
            return broken;
        for (const auto& [number, row] : second.rows) {
            auto known = first.rows.find(number);
            if (known != first.rows.end() && !SameRow(known->second, row))
                return "a restored listing differs from the first listing";
        }
        uint16_t filled = static_cast<uint16_t>(second.rows.empty() ? 0 : second.rows.rbegin()->first + 1);
        broken = ExtractAll(o, schedule, second, filled, true);
        if (!broken.empty())
            return broken;
    }
    return {};
}

// Opens the archive of one member and lists it; empty when both worked.
inline std::string OpenAndListOne(Open& o)
{
    if (o.Start(ZE_FILTER_PLAIN) != 0)
        return "open failed";
    o.rec.breakAnswer = [](int) { return 1; };
    if (o.Read() != 0)
        return "the member's header was not listed";
    return {};
}

// One member of `family` built around the packed bytes of the input,
// followed by bytes that belong to nobody: listed, then extracted once
// with the host fault the input names.
inline std::string RunMember(host::Filter& f, Family family, const uint8_t* data, size_t size)
{
    uint8_t prefix[kMemberPrefix] = {};
    memcpy(prefix, data, size < kMemberPrefix ? size : kMemberPrefix);
    int method = MethodOf(family, prefix[0] & 3);
    uint32_t original = static_cast<uint32_t>(prefix[1] | prefix[2] << 8 | prefix[3] << 16) & kMemberSizeMask;
    const uint8_t* packed = size > kMemberPrefix ? data + kMemberPrefix : data;
    uint32_t packedSize = size > kMemberPrefix ? static_cast<uint32_t>(size - kMemberPrefix) : 0;

    std::vector<uint8_t> bytes = Level0Header(MethodName(method), packedSize, original, "m");
    uint32_t packedStart = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), packed, packed + packedSize);
    uint32_t packedEnd = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), 64, 0xA5);   // not part of the member

    Open o(f, bytes);
    std::string listed = OpenAndListOne(o);
    if (!listed.empty())
        return listed;
    std::vector<host::Row> rows = o.rec.Rows();
    if (rows.size() != 1 || rows[0].size != original)
        return "the member was not listed as one row of its size";

    ExtractFaults faults;
    faults.stopPastCap = false;
    int at = prefix[0] >> 4;
    switch ((prefix[0] >> 2) & 3) {
    case 1: faults.stopAtProgress = at; break;
    case 2: faults.shortWriteAt = at; break;
    case 3: {
        // The archive stream fails from a packed byte on.  The packed bytes
        // come 16 to a read, so that a read starts at the byte that fails.
        o.archive.faults.shortFrom = packedStart;
        o.archive.faults.maxDelivered = 16;
        o.archive.faults.failReadsFrom = packedStart + static_cast<uint32_t>(at) * 16;
        break;
    }
    default: break;
    }
    Extraction x = Extract(o, o.rec, 0, faults);
    if (!host::BuffersUnlocked(o.inst))
        return "VwDoSpecial left the buffers locked";
    std::string broken = CheckExtraction(x, original);
    if (!broken.empty())
        return broken;
    if (o.archive.pos > packedEnd)
        return "the decoder read past its member's packed bytes (stream at " + std::to_string(o.archive.pos) +
               ", packed bytes end at " + std::to_string(packedEnd) + ")";
    if (o.archive.faults.failReadsFrom < packedEnd) {
        // The failed read ends the packed data where it starts: the member
        // comes out as the same one whose packed size ends there.
        const uint32_t there = o.archive.faults.failReadsFrom - packedStart;
        std::vector<uint8_t> cut = Level0Header(MethodName(method), there, original, "m");
        cut.insert(cut.end(), packed, packed + there);
        Open c(f, cut);
        listed = OpenAndListOne(c);
        if (!listed.empty())
            return "the cut member: " + listed;
        ExtractFaults whole;
        whole.stopPastCap = false;
        Extraction reference = Extract(c, c.rec, 0, whole);
        if (x.bytes != reference.bytes || x.resultWord != reference.resultWord)
            return "a failed read did not cut the member where it failed";
    }
    return {};
}

// A fuzz target (see targets.def).
struct Target {
    const char* name;
    bool archive;    // the archive driver; else a member of `family`
    Family family;
};

inline constexpr Target kTargets[] = {
#define FUZZ_ARCHIVE_TARGET(name) {#name, true, Family::St1},
#define FUZZ_MEMBER_TARGET(name, family) {#name, false, Family::family},
#include "targets.def"
#undef FUZZ_ARCHIVE_TARGET
#undef FUZZ_MEMBER_TARGET
};

inline const Target* TargetNamed(const std::string& name)
{
    for (const Target& t : kTargets)
        if (name == t.name)
            return &t;
    return nullptr;
}

// One input of target `t`.
inline std::string Run(host::Filter& f, const Target& t, const uint8_t* data, size_t size)
{
    return t.archive ? RunArchive(f, data, size) : RunMember(f, t.family, data, size);
}

}  // namespace fuzzing

#endif
