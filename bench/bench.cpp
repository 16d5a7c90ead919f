// zuzad_bench: extraction speed of every method and listing speed, through
// the built library exactly as a host drives it (dlopen, the routine table,
// host streams in memory), and, when lzhview is built, the whole process
// `lzhview cat ARCHIVE ROW > /dev/null` with its peak memory, and lzhmake
// packing 20,000 small files.  Methods with
// a deflate counterpart are set beside libdeflate decoding zlib's stream of
// the same input (deflate_anchor.h), run by run in turn, in the library and
// as a whole process (zuzad_deflate_cat).
//
//   zuzad_bench [--size MB] [--runs N] [--members N] [--only METHOD] [--input KIND]
//               [--file PATH] [--block-codes N] [--no-lzhview] [--no-deflate]
//               [--keep DIR] [--scale-files N] [--scale-dirs N] [--scale-only]
//
// The inputs are made in memory (text, binary, prose); --file measures the
// first --size bytes of a file of one's own instead, as input "file".
//
// The block methods (-lh4- to -lhx-) are packed twice: with the encoder's
// long blocks, and with blocks cut at --block-codes codes (6000 unless
// given; 0 leaves these rows out), as short as other archivers write
// them, so that a table build comes every few dozen KB of output as it
// does in archives found in the wild.  Those rows show the method as
// "-lh5-/6000".
//
// Last, `lzhview extract` of many small files and of many directory
// entries (extract_scale.h); --scale-only runs that alone.
//
// Speeds are MB/s of output (1 MB = 10^6 bytes), from the best and the
// median of N runs; "vs defl" is the best over libdeflate's best.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench_host.h"
#include "deflate_anchor.h"
#include "extract_scale.h"
#include "harness/filter_path.h"
#include "inputs.h"
#include "lib/archive_writer.h"
#include "lib/pack_methods.h"
#include "methods.h"
#include "processes.h"

namespace {

using lzhtools::Bytes;
using bench::MeasureMemory;
using bench::Now;
using bench::ProcessMemory;
using bench::ProcessResult;
using bench::RunProcessOnce;
using bench::Summarise;
using bench::TimeProcess;
using bench::TimeProcessesInTurn;
using bench::Timing;
using bench::WriteFile;

struct Options {
    size_t size = 20u << 20;
    int runs = 7;
    uint32_t listMembers = 30000;
    std::string only;
    std::string input;   // text, binary or prose; all when empty
    std::string file;    // a file measured instead of the made inputs
    uint32_t blockCodes = 6000;   // the short-block rows' codes per block; 0: none
    bool lzhview = true;
    bool deflate = true;
    std::string keepDir;
    bench::ScaleShapes scale;
    bool scaleOnly = false;
};


double MBps(size_t bytes, double seconds)
{
    return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0;
}

struct Input {
    const char* kind;
    Bytes bytes;
};

struct Packed {
    std::string method;
    std::string label;   // the method, with the codes per block for short-block rows
    const Input* input;
    Bytes packed;
    double encodeSeconds;
    const Bytes* deflated = nullptr;   // the input as a deflate stream of the method's window, if it has one
};

// -- extraction through the library --------------------------------------

struct ExtractResult {
    Timing time;
    bool exact = false;
    uint16_t resultWord = 0xFFFF;
    uint32_t writes = 0;
    Timing anchorTime;       // libdeflate's, when timed beside
    bool anchorOk = false;
};

// With an anchor, each run of the extraction is followed by one
// decompression of the deflate stream.
ExtractResult TimeExtraction(host::Filter& filter, const Bytes& archive, uint32_t row, const Bytes& expected,
                             int runs, bench::DeflateAnchor* anchor = nullptr)
{
    ExtractResult r;
    r.anchorOk = anchor != nullptr;
    std::vector<double> anchorSeconds;
    bench::OpenArchive open(filter, archive);
    if (open.openResult != ZE_OPEN_OK || !open.ListAll())
        return r;
    std::vector<uint8_t> out(expected.size() + 65536);
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        bench::SinkStream sink(out.data(), out.size());
        double t0 = Now();
        uint16_t word = open.Extract(row, sink);
        seconds.push_back(Now() - t0);
        if (run == 0) {
            r.resultWord = word;
            r.writes = sink.writes;
            r.exact = word == ZE_EXTRACT_OK && sink.used == expected.size() &&
                      memcmp(out.data(), expected.data(), expected.size()) == 0;
        }
        if (anchor != nullptr) {
            double a0 = Now();
            r.anchorOk = anchor->DecompressOnce() && r.anchorOk;
            anchorSeconds.push_back(Now() - a0);
        }
    }
    r.time = Summarise(seconds);
    if (r.anchorOk)
        r.anchorTime = Summarise(anchorSeconds);
    return r;
}

// The cost of one one-byte read through the host stream, in a bare loop
// over `data`: what each packed byte costs a decoder at the least, since
// every packed byte is one such read.  Seconds per read, best of three.
// -- listing --------------------------------------------------------------

Bytes MakeListingArchive(uint32_t members)
{
    lzhtools::Archive a;
    a.members.reserve(members);
    for (uint32_t i = 0; i < members; ++i) {
        char name[64];
        snprintf(name, sizeof name, "src/module%03u/file_%05u.c", i / 100, i);
        Bytes body = lzhtools::ToBytes(std::string("int f") + std::to_string(i) + "(void) { return 0; }\n");
        lzhtools::Member m = lzhtools::StoredMember(name, body, static_cast<uint8_t>(i % 3));
        m.dosDateTime = lzhtools::DosDateTime(2020 + static_cast<int>(i % 5), 1 + static_cast<int>(i % 12),
                                              1 + static_cast<int>(i % 28), static_cast<int>(i % 24));
        m.unixTime = 1600000000u + i * 61u;
        a.members.push_back(std::move(m));
    }
    return lzhtools::WriteArchive(a);
}

struct ListResult {
    Timing time;
    uint32_t rows = 0;
};

// Open, section and the whole listing, as a host shows an archive.
ListResult TimeListing(host::Filter& filter, const Bytes& archive, int runs)
{
    ListResult r;
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        double t0 = Now();
        bench::OpenArchive open(filter, archive);
        bool ok = open.openResult == ZE_OPEN_OK && open.ListAll();
        seconds.push_back(Now() - t0);
        if (run == 0)
            r.rows = ok ? open.counts.rows : 0;
    }
    r.time = Summarise(seconds);
    return r;
}

// -- lzhview, whole process -----------------------------------------------

std::string LzhviewPath()
{
    if (access(ZUZAD_LZHVIEW_PATH, X_OK) == 0)
        return ZUZAD_LZHVIEW_PATH;
    return "";
}

std::string LzhmakePath()
{
    if (access(ZUZAD_LZHMAKE_PATH, X_OK) == 0)
        return ZUZAD_LZHMAKE_PATH;
    return "";
}

// lzhmake packing many small files into an archive, whole process:
// `files` files of 15-700 bytes of text, 100 to a directory, under `dir`;
// the tree and the archive are removed afterwards.
void TimeLzhmakeSmallFiles(const std::string& lzhmake, const std::string& dir, uint32_t files, int runs)
{
    const std::string tree = dir + "/small";
    mkdir(tree.c_str(), 0755);
    uint32_t seed = 1;
    for (uint32_t i = 0; i < files; ++i) {
        std::string sub = tree + "/d" + std::to_string(i / 100);
        if (i % 100 == 0)
            mkdir(sub.c_str(), 0755);
        seed = seed * 1103515245u + 12345u;
        std::string text;
        for (uint32_t n = 1 + (seed >> 16) % 40; n > 0; --n)
            text += "small file " + std::to_string(i) + " ";
        WriteFile(sub + "/f" + std::to_string(i) + ".txt", Bytes(text.begin(), text.end()));
    }
    const std::string archive = dir + "/small.lzh";
    ProcessResult r = TimeProcess({lzhmake, "-f", archive, tree}, runs);
    printf("\nlzhmake of %u files of 15-700 bytes in %u directories: best %.0f ms, median %.0f ms, %.0f files/s  %s\n",
           files, (files + 99) / 100, r.time.best * 1e3, r.time.median * 1e3,
           r.time.best > 0 ? files / r.time.best : 0.0, r.ok ? "ok" : "FAILED");
    unlink(archive.c_str());
    RunProcessOnce({"/bin/rm", "-rf", tree});
}

std::string DeflateCatPath()
{
    if (access(ZUZAD_DEFLATE_CAT_PATH, X_OK) == 0)
        return ZUZAD_DEFLATE_CAT_PATH;
    return "";
}

// The deflate streams of each input, one per window size, made once and
// shared by the methods of that window.
struct DeflateStreams {
    struct Stream {
        const Input* input;
        int windowBits;
        Bytes bytes;
    };
    std::deque<Stream> made;   // grows without moving what it holds

    const Bytes* Of(const Input& input, int windowBits)
    {
        for (const Stream& s : made)
            if (s.input == &input && s.windowBits == windowBits)
                return &s.bytes;
        double t0 = Now();
        Bytes bytes = bench::DeflateRaw(input.bytes, windowBits);
        fprintf(stderr, "deflated %-6s window %2d KiB %9zu -> %9zu bytes in %.2f s\n", input.kind,
                (1 << windowBits) >> 10, input.bytes.size(), bytes.size(), Now() - t0);
        if (bytes.empty())
            return nullptr;
        made.push_back({&input, windowBits, std::move(bytes)});
        return &made.back().bytes;
    }
};

// "vs defl" and libdeflate's columns of a row: its packed share, its MB/s
// and our best over its best; blank for a method without one.
std::string AnchorColumns(const Bytes* deflated, size_t original, bool ok, double ourSeconds, double itsSeconds)
{
    char text[64];
    if (deflated == nullptr)
        snprintf(text, sizeof text, "%7s %9s %7s", "", "", "");
    else if (!ok)
        snprintf(text, sizeof text, "%6.1f%% %9s %7s", 100.0 * static_cast<double>(deflated->size()) /
                 static_cast<double>(original), "FAILED", "");
    else
        snprintf(text, sizeof text, "%6.1f%% %9.1f %7.2f",
                 100.0 * static_cast<double>(deflated->size()) / static_cast<double>(original),
                 MBps(original, itsSeconds), ourSeconds > 0 ? itsSeconds / ourSeconds : 0.0);
    return text;
}

std::string TempDir(const Options& o)
{
    if (!o.keepDir.empty()) {
        mkdir(o.keepDir.c_str(), 0755);
        return o.keepDir;
    }
    char pattern[] = "/tmp/zuzad_bench.XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "/tmp";
}

// The first `limit` bytes of the file at `path`.
bool ReadFilePrefix(const std::string& path, size_t limit, Bytes* bytes)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bytes->resize(limit);
    size_t got = fread(bytes->data(), 1, limit, f);
    bool failed = ferror(f) != 0;
    fclose(f);
    bytes->resize(got);
    return !failed;
}

// -- main -----------------------------------------------------------------

bool ParseArgs(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--size" && hasValue)
            o.size = static_cast<size_t>(atof(argv[++i]) * (1 << 20));
        else if (a == "--runs" && hasValue)
            o.runs = std::max(1, atoi(argv[++i]));
        else if (a == "--members" && hasValue)
            o.listMembers = static_cast<uint32_t>(atoi(argv[++i]));
        else if (a == "--only" && hasValue)
            o.only = argv[++i];
        else if (a == "--input" && hasValue)
            o.input = argv[++i];
        else if (a == "--file" && hasValue)
            o.file = argv[++i];
        else if (a == "--block-codes" && hasValue)
            o.blockCodes = static_cast<uint32_t>(std::clamp(atol(argv[++i]), 0l, 65536l));
        else if (a == "--no-lzhview")
            o.lzhview = false;
        else if (a == "--no-deflate")
            o.deflate = false;
        else if (a == "--keep" && hasValue)
            o.keepDir = argv[++i];
        else if (a == "--scale-files" && hasValue)
            o.scale.files = static_cast<uint32_t>(std::max(1, atoi(argv[++i])));
        else if (a == "--scale-dirs" && hasValue)
            o.scale.directories = static_cast<uint32_t>(std::max(1, atoi(argv[++i])));
        else if (a == "--scale-only")
            o.scaleOnly = true;
        else {
            fprintf(stderr, "usage: %s [--size MB] [--runs N] [--members N] [--only METHOD] [--input KIND] [--file PATH] "
                            "[--no-lzhview] [--block-codes N] [--no-deflate] [--keep DIR] [--scale-files N] [--scale-dirs N] [--scale-only]\n", argv[0]);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseArgs(argc, argv, o))
        return 2;
    host::Filter filter;
    std::string library = host::DefaultFilterPath();
    if (!filter.Load(library)) {
        fprintf(stderr, "cannot load %s: %s\n", library.c_str(), filter.error.c_str());
        return 2;
    }
    printf("library: %s\n", library.c_str());
    if (o.scaleOnly) {
        std::string lzhview = LzhviewPath();
        if (lzhview.empty()) {
            fprintf(stderr, "lzhview is not built\n");
            return 2;
        }
        std::string dir = TempDir(o);
        bench::TimeExtractionAtScale(lzhview, dir, o.scale, o.runs, !o.keepDir.empty());
        if (o.keepDir.empty())
            rmdir(dir.c_str());
        return 0;
    }

    std::vector<Input> inputs;
    if (!o.file.empty()) {
        Bytes bytes;
        if (!ReadFilePrefix(o.file, o.size, &bytes) || bytes.empty()) {
            fprintf(stderr, "cannot read %s (or it is empty)\n", o.file.c_str());
            return 2;
        }
        inputs.push_back({"file", bytes});
    } else {
        if (o.input.empty() || o.input == "text")
            inputs.push_back({"text", bench::MakeText(o.size)});
        if (o.input.empty() || o.input == "binary")
            inputs.push_back({"binary", bench::MakeBinary(o.size)});
        if (o.input.empty() || o.input == "prose")
            inputs.push_back({"prose", bench::MakeProse(o.size)});
    }

    // Pack every input with every method; one archive per input, a member
    // per method, in the order of the method list.
    std::vector<Packed> packed;
    DeflateStreams deflateStreams;
    std::vector<Bytes> archives;
    std::vector<std::vector<size_t>> rowsOf;
    for (const Input& in : inputs) {
        lzhtools::Archive a;
        std::vector<size_t> rows;
        // One member of `m`, packed by `encode`; `blockCodes` non-zero for
        // the short-block rows.
        auto add = [&](const bench::Method& m, uint32_t blockCodes, auto encode) {
            std::string label = m.name;
            std::string name = std::string(in.kind) + "." + std::string(m.name).substr(1, 3);
            if (blockCodes != 0) {
                label += "/" + std::to_string(blockCodes);
                name += ".short";
            }
            double t0 = Now();
            Bytes p = encode(in.bytes);
            double t = Now() - t0;
            fprintf(stderr, "packed %-6s %-11s %9zu -> %9zu bytes in %.2f s\n", in.kind, label.c_str(),
                    in.bytes.size(), p.size(), t);
            a.members.push_back(lzhtools::PackedMember(m.name, name, p, in.bytes));
            rows.push_back(packed.size());
            int windowBits = o.deflate ? bench::AnchorWindowBits(m.name) : 0;
            const Bytes* deflated = windowBits != 0 ? deflateStreams.Of(in, windowBits) : nullptr;
            packed.push_back({m.name, label, &in, std::move(p), t, deflated});
        };
        for (const bench::Method& m : bench::Methods()) {
            if (!o.only.empty() && o.only != m.name && std::string(m.name) != "-lh0-")
                continue;
            add(m, 0, m.encode);
            const lzhtools::PackMethod* pm = lzhtools::FindPackMethod(m.name);
            if (o.blockCodes != 0 && pm != nullptr && pm->blockOptions != nullptr) {
                lzhtools::Lh5Options options = pm->blockOptions();
                options.codesPerBlock = o.blockCodes;
                add(m, o.blockCodes, [&](const Bytes& data) { return lzhtools::EncodeLh5(data, options); });
            }
        }
        archives.push_back(lzhtools::WriteArchive(a));
        rowsOf.push_back(rows);
    }

    printf("\nextraction through the host interface, %d runs, MB/s of output (10^6 bytes/s)\n", o.runs);
    printf("%-11s %-6s %10s %10s %6s %9s %9s %8s %7s %9s %7s  %s\n", "method", "input", "original", "packed",
           "ratio", "best", "median", "best ms", "defl", "libdefl", "vs defl", "check");
    for (size_t ai = 0; ai < archives.size(); ++ai) {
        for (size_t row = 0; row < rowsOf[ai].size(); ++row) {
            const Packed& p = packed[rowsOf[ai][row]];
            std::unique_ptr<bench::DeflateAnchor> anchor;
            if (p.deflated != nullptr)
                anchor = std::make_unique<bench::DeflateAnchor>(*p.deflated, p.input->bytes);
            ExtractResult r = TimeExtraction(filter, archives[ai], static_cast<uint32_t>(row), p.input->bytes, o.runs,
                                             anchor.get());
            size_t n = p.input->bytes.size();
            printf("%-11s %-6s %10zu %10zu %5.1f%% %9.1f %9.1f %8.1f %s  %s\n", p.label.c_str(), p.input->kind, n,
                   p.packed.size(), 100.0 * static_cast<double>(p.packed.size()) / static_cast<double>(n),
                   MBps(n, r.time.best), MBps(n, r.time.median), r.time.best * 1e3,
                   AnchorColumns(p.deflated, n, r.anchorOk, r.time.best, r.anchorTime.best).c_str(),
                   r.exact ? "exact" : (r.resultWord == 0 ? "MISMATCH" : "FAILED"));
            fflush(stdout);
        }
    }

    Bytes listing = MakeListingArchive(o.listMembers);
    ListResult lr = TimeListing(filter, listing, std::max(o.runs, 5));
    printf("\nlisting of %u members (%zu bytes; open, section, all rows): best %.2f ms, median %.2f ms, "
           "%.0f rows/s%s\n", o.listMembers, listing.size(), lr.time.best * 1e3, lr.time.median * 1e3,
           lr.time.best > 0 ? lr.rows / lr.time.best : 0.0, lr.rows == o.listMembers ? "" : "  ROWS MISSING");

    std::string lzhview = o.lzhview ? LzhviewPath() : "";
    if (lzhview.empty()) {
        printf("\n(lzhview not measured)\n");
        return 0;
    }
    std::string dir = TempDir(o);
    printf("\nlzhview, whole process, output to /dev/null (%s), %d runs\n", lzhview.c_str(), o.runs);
    std::string deflateCat = DeflateCatPath();
    printf("%-11s %-6s %10s %9s %9s %8s %9s %9s %9s %7s %9s %7s  %s\n", "method", "input", "archive", "best",
           "median", "best ms", "peak KiB", "anon KiB", "file KiB", "defl", "defl_cat", "vs defl", "status");
    for (const Packed& p : packed) {
        lzhtools::Archive one;
        std::string name = std::string(p.input->kind) + "." + p.method.substr(1, 3) +
                           (p.label != p.method ? ".short" : "");
        one.members.push_back(lzhtools::PackedMember(p.method, name, p.packed, p.input->bytes));
        Bytes bytes = lzhtools::WriteArchive(one);
        std::string path = dir + "/" + name + ".lzh";
        if (!WriteFile(path, bytes))
            continue;
        size_t n = p.input->bytes.size();
        std::vector<std::vector<std::string>> commands = {{lzhview, "cat", path, "0"}};
        // libdeflate's one-shot decompression of the same data, in turn with lzhview.
        std::string deflatePath = dir + "/" + name + ".deflate";
        const Bytes* deflated = deflateCat.empty() ? nullptr : p.deflated;
        if (deflated != nullptr && WriteFile(deflatePath, *deflated))
            commands.push_back({deflateCat, deflatePath, std::to_string(n)});
        else
            deflated = nullptr;
        std::vector<ProcessResult> rs = TimeProcessesInTurn(commands, o.runs);
        const ProcessResult& r = rs[0];
        ProcessMemory m = MeasureMemory(commands[0]);
        std::string anchorColumns = deflated == nullptr
                                        ? AnchorColumns(nullptr, n, false, 0, 0)
                                        : AnchorColumns(deflated, n, rs[1].ok, r.time.best, rs[1].time.best);
        printf("%-11s %-6s %10zu %9.1f %9.1f %8.1f %9ld %9ld %9ld %s  %s\n", p.label.c_str(), p.input->kind,
               bytes.size(), MBps(n, r.time.best), MBps(n, r.time.median), r.time.best * 1e3, m.peakKiB, m.anonKiB,
               m.fileKiB, anchorColumns.c_str(), r.ok ? "ok" : "FAILED");
        fflush(stdout);
        if (o.keepDir.empty()) {
            unlink(path.c_str());
            unlink(deflatePath.c_str());
        }
    }
    std::string listPath = dir + "/listing.lzh";
    if (WriteFile(listPath, listing)) {
        std::vector<std::string> list = {lzhview, "list", listPath};
        ProcessResult r = TimeProcess(list, std::max(o.runs, 5));
        ProcessMemory m = MeasureMemory(list);
        printf("\nlzhview list of %u members: best %.1f ms, median %.1f ms, peak %ld KiB  %s\n", o.listMembers,
               r.time.best * 1e3, r.time.median * 1e3, m.peakKiB, r.ok ? "ok" : "FAILED");
        if (o.keepDir.empty())
            unlink(listPath.c_str());
    }
    std::string lzhmake = LzhmakePath();
    if (!lzhmake.empty())
        TimeLzhmakeSmallFiles(lzhmake, dir, 20000, std::min(o.runs, 3));
    bench::TimeExtractionAtScale(lzhview, dir, o.scale, o.runs, !o.keepDir.empty());
    if (o.keepDir.empty())
        rmdir(dir.c_str());
    return 0;
}
