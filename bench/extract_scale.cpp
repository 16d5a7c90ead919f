// Extraction at scale, as a user runs it: `lzhview extract -q ARCHIVE -C
// DIR` as a whole process into an empty directory.
#include "extract_scale.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "inputs.h"
#include "lib/archive_writer.h"
#include "methods.h"
#include "processes.h"

namespace bench {
namespace {

using lzhtools::Bytes;

constexpr uint32_t kFilesPerDirectory = 100;
constexpr uint32_t kSubdirectories = 200;
constexpr uint32_t kTime = 1700000000u;

// Level 2 members of 200 to 2,200 bytes of text packed with -lh5-, with
// their Unix time and mode, named dNNN/fNNNNN.txt, a directory's files
// together.
Bytes SmallFilesArchive(uint32_t files)
{
    const Method* lh5 = nullptr;
    for (const Method& m : Methods())
        if (std::string(m.name) == "-lh5-")
            lh5 = &m;
    Bytes text = MakeText(4u << 20);
    lzhtools::Archive a;
    a.members.reserve(files);
    size_t at = 0;
    for (uint32_t i = 0; i < files; ++i) {
        size_t size = 200 + (i * 7919u) % 2001;
        if (at + size > text.size())
            at = 0;
        Bytes original(text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
        char dir[32], name[32];
        snprintf(dir, sizeof dir, "d%03u\xFF", i / kFilesPerDirectory);
        snprintf(name, sizeof name, "f%05u.txt", i);
        lzhtools::Member m = lzhtools::PackedMember("-lh5-", name, lh5->encode(original), original, 2);
        m.system = 'U';
        m.unixTime = kTime + i;
        m.ext.push_back(lzhtools::DirectoryExt(dir));
        m.ext.push_back(lzhtools::UnixModeExt(0100644));
        a.members.push_back(std::move(m));
    }
    return lzhtools::WriteArchive(a);
}

// Level 2 directory entries in archive order: each top directory dNNNN/,
// then its 199 subdirectories dNNNN/sNNN/.
Bytes DirectoriesArchive(uint32_t directories)
{
    lzhtools::Archive a;
    a.members.reserve(directories);
    for (uint32_t i = 0; i < directories; ++i) {
        char path[48];
        uint32_t top = i / kSubdirectories, sub = i % kSubdirectories;
        if (sub == 0)
            snprintf(path, sizeof path, "d%04u/", top);
        else
            snprintf(path, sizeof path, "d%04u/s%03u/", top, sub);
        lzhtools::Member m = lzhtools::DirectoryMember(path, 2);
        m.system = 'U';
        m.unixTime = kTime + i;
        m.ext.push_back(lzhtools::UnixModeExt(040755));
        a.members.push_back(std::move(m));
    }
    return lzhtools::WriteArchive(a);
}

bool RemoveTree(const std::string& path)
{
    return RunProcessOnce({"/bin/rm", "-rf", path}) >= 0;
}

// Whether `path` came out with `time` as its modification time.
bool HasTime(const std::string& path, uint32_t time)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_mtime == static_cast<time_t>(time);
}

struct ScaleResult {
    Timing time;
    ProcessMemory memory;
    bool ok = true;
};

// `runs` extractions of `archive` into `scratch`, each into an empty one,
// then one under ptrace for the peak; `check` looks at the last one's
// result before it goes.
template <typename Check>
ScaleResult TimeExtract(const std::string& lzhview, const std::string& archive, const std::string& scratch, int runs,
                        Check check)
{
    ScaleResult r;
    std::vector<std::string> command = {lzhview, "extract", "-q", archive, "-C", scratch};
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        r.ok = RemoveTree(scratch) && r.ok;
        double t = RunProcessOnce(command);
        r.ok = r.ok && t >= 0;
        seconds.push_back(t);
    }
    r.ok = r.ok && check();
    r.time = Summarise(seconds);
    r.ok = RemoveTree(scratch) && r.ok;
    r.memory = MeasureMemory(command);
    RemoveTree(scratch);
    return r;
}

}  // namespace

void TimeExtractionAtScale(const std::string& lzhview, const std::string& dir, const ScaleShapes& shapes, int runs,
                           bool keep)
{
    std::string scratch = dir + "/scratch";
    printf("\nlzhview extract into an empty directory, whole process, %d runs\n", runs);
    printf("%-26s %10s %9s %9s %12s %9s  %s\n", "archive", "bytes", "best s", "median s", "entries/s", "peak KiB",
           "status");
    struct Case {
        const char* label;
        std::string path;
        uint32_t entries;
        Bytes bytes;
        std::string probe;   // an entry of the last run whose time is checked
        uint32_t probeTime;
    };
    uint32_t lastFile = shapes.files - 1, lastDirectory = shapes.directories - 1;
    char filesLabel[48], dirsLabel[48], fileProbe[48], dirProbe[48];
    snprintf(filesLabel, sizeof filesLabel, "%u small files", shapes.files);
    snprintf(dirsLabel, sizeof dirsLabel, "%u directory entries", shapes.directories);
    snprintf(fileProbe, sizeof fileProbe, "/d%03u/f%05u.txt", lastFile / kFilesPerDirectory, lastFile);
    snprintf(dirProbe, sizeof dirProbe, "/d%04u", lastDirectory / kSubdirectories);
    Case cases[] = {
        {filesLabel, dir + "/small_files.lzh", shapes.files, SmallFilesArchive(shapes.files), fileProbe,
         kTime + lastFile},
        {dirsLabel, dir + "/directories.lzh", shapes.directories, DirectoriesArchive(shapes.directories), dirProbe,
         kTime + lastDirectory / kSubdirectories * kSubdirectories},
    };
    for (const Case& c : cases) {
        if (!WriteFile(c.path, c.bytes))
            continue;
        ScaleResult r = TimeExtract(lzhview, c.path, scratch, runs,
                                    [&]() { return HasTime(scratch + c.probe, c.probeTime); });
        printf("%-26s %10zu %9.3f %9.3f %12.0f %9ld  %s\n", c.label, c.bytes.size(), r.time.best, r.time.median,
               r.time.best > 0 ? c.entries / r.time.best : 0.0, r.memory.peakKiB, r.ok ? "ok" : "FAILED");
        fflush(stdout);
        if (!keep)
            unlink(c.path.c_str());
    }
}

}  // namespace bench
