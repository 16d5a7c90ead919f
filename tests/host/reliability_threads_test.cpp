// Several instances on several threads at once: each lists and extracts a
// different archive, and every row and every member's bytes come out as
// when the same work runs one archive after the other.  The same work then
// runs under valgrind: memcheck (no invalid access, no leak once
// VwStreamClose and VwFreeProc have run) and helgrind (no race between
// the instances).
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "common/loaded_filter.h"
#include "instance/filter.h"
#include "harness/mem_stream.h"
#include "harness/recorder.h"
#include "lib/archive_writer.h"
#include "lib/crc16.h"
#include "lib/lh5_encoder.h"

namespace {


struct Work {
    std::string name;
    std::vector<uint8_t> archive;
    uint16_t filterId = ZE_FILTER_PLAIN;
};

// What one archive gives: its rows, then each row's result word and bytes.
struct Outcome {
    std::vector<std::string> rows;
    std::vector<uint16_t> resultWords;
    std::vector<std::vector<uint8_t>> bytes;
    int32_t listResult = -1;

    bool operator==(const Outcome& o) const
    {
        return rows == o.rows && resultWords == o.resultWords && bytes == o.bytes && listResult == o.listResult;
    }
};

int32_t NoStop(uint32_t, uint32_t)
{
    return 0;
}

// Opens, lists (pausing at every row), extracts every row, closes, frees.
Outcome ListAndExtract(const Work& w)
{
    host::Filter& f = testlib::LoadedFilter();
    host::MemStream in(w.archive);
    host::Recorder rec;
    rec.breakAnswer = [](int) { return 1; };
    VwInstance* inst = f.allocProc();
    uint32_t local = 0;
    f.localUp(0, &local, inst);
    rec.Install(f, inst);
    VwOpenInfo info{};
    Outcome out;
    if (f.streamOpen(in.stream(), w.filterId, "a.lzh", &info, inst) == 0) {
        f.streamSection(in.stream(), inst);
        for (int call = 0; call < 40000; ++call) {
            out.listResult = f.streamRead(in.stream(), inst);
            const std::vector<host::RtnCall>& calls = rec.calls;
            if (out.listResult != 0 || (calls.back().id == ZE_RTN_BREAK && calls.back().args[0] == ZE_BREAK_END_OF_SECTION))
                break;
        }
        for (const host::Row& r : rec.Rows())
            out.rows.push_back(r.NameBytes() + "/" + std::to_string(r.size) + "/" + std::to_string(r.dateTime) + "/" +
                               r.SystemText());
        for (uint32_t row = 0; row < out.rows.size(); ++row) {
            host::MemStream sink;
            VwExtractRequest request{};
            request.output = sink.stream();
            request.memberIndex = row;
            uint16_t word = 0xFFFF;
            f.doSpecial(in.stream(), &request, &NoStop, 0, &word, 0, inst);
            out.resultWords.push_back(word);
            out.bytes.push_back(sink.written);
        }
    }
    f.streamClose(in.stream(), inst);
    f.freeProc(inst);
    return out;
}

// The archives of the corpus (when present) and archives of the project's
// writer; `light` keeps only small ones, for the runs under valgrind.
std::vector<Work> Archives(bool light)
{
    std::vector<Work> works;
    std::vector<uint8_t> text;
    for (int i = 0; i < (light ? 12000 : 50000); ++i)
        text.push_back(static_cast<uint8_t>("valgrind checks every byte "[i % 27] ^ (i / 4099)));
    for (uint8_t level = 0; level < 3; ++level) {
        lzhtools::Archive a;
        a.members.push_back(lzhtools::PackedMember("-lh5-", "five.txt", lzhtools::EncodeLh5(text), text, level));
        a.members.push_back(
            lzhtools::PackedMember("-lh4-", "four.txt", lzhtools::EncodeLh5(text, lzhtools::Lh4Options()), text, level));
        a.members.push_back(lzhtools::StoredMember("stored.txt", text, level));
        a.members.push_back(lzhtools::DirectoryMember("dir/", level));
        works.push_back({"writer level " + std::to_string(level), lzhtools::WriteArchive(a)});
    }
    if (corpus::Present()) {
        for (const auto& [archive, lines] : corpus::ByArchive()) {
            Work w{archive, corpus::Archive(archive), lines[0].IsSfx() ? uint16_t(ZE_FILTER_SFX) : uint16_t(ZE_FILTER_PLAIN)};
            if (!light || w.archive.size() < 16000)
                works.push_back(w);
        }
    }
    return works;
}

bool Light()
{
    const char* env = getenv("ZUZAD_RELIABILITY_LIGHT");
    return env != nullptr && *env == '1';
}

TEST(ReliabilityThreads, InstancesOnThreadsGiveWhatTheyGiveOneAfterTheOther)
{
    std::vector<Work> works = Archives(Light());
    std::vector<Outcome> alone;
    for (const Work& w : works)
        alone.push_back(ListAndExtract(w));

    // Every thread takes every archive once, each starting at a different
    // one, so different archives run at the same moment.
    const int threads = 4;
    std::vector<std::vector<Outcome>> together(threads, std::vector<Outcome>(works.size()));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (size_t i = 0; i < works.size(); ++i) {
                size_t k = (i + static_cast<size_t>(t) * works.size() / threads) % works.size();
                together[t][k] = ListAndExtract(works[k]);
            }
        });
    for (std::thread& th : pool)
        th.join();
    for (int t = 0; t < threads; ++t)
        for (size_t k = 0; k < works.size(); ++k)
            EXPECT_TRUE(together[t][k] == alone[k]) << works[k].name << " on thread " << t;
    // The work is not empty: the writer's archives list and extract whole.
    ASSERT_EQ(alone[0].rows.size(), 3u);
    EXPECT_EQ(alone[0].resultWords, (std::vector<uint16_t>{0, 0, 0}));
}

// Corpus members whose header CRC is known come out with that CRC.
TEST(ReliabilityThreads, CorpusWorkExtractsByTheManifest)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus";
    for (const Work& w : Archives(Light())) {
        auto lines = corpus::ByArchive();
        auto it = lines.find(w.name);
        if (it == lines.end())
            continue;
        Outcome o = ListAndExtract(w);
        for (const corpus::Line& l : it->second) {
            if (!l.IsRow() || !l.HasCrc() || static_cast<size_t>(l.RowNumber()) >= o.bytes.size() ||
                o.resultWords[l.RowNumber()] != 0)
                continue;
            const std::vector<uint8_t>& b = o.bytes[l.RowNumber()];
            EXPECT_EQ(lzhtools::Crc16(b.data(), b.size()), l.Crc()) << w.name << " row " << l.row;
        }
    }
}

// Runs this test program under valgrind with `tool` on the tests above
// (`light`: small archives only).
// Skipped where valgrind is missing or cannot run i386 programs, and in
// the sanitizer build (the two do not mix).
void UnderValgrind(const std::string& tool, const std::string& options, bool light)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "sanitizer build";
#endif
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    // Memcheck on an i386 program needs the 32-bit C library's symbols
    // (libc6-dbg:i386); without them valgrind gives up at once.
    std::string probe = std::string("valgrind --tool=") + tool + " --error-exitcode=99 " + self +
                        " --gtest_filter=NoSuchTest >/dev/null 2>&1";
    int probed = system(probe.c_str());
    if (!WIFEXITED(probed) || (WEXITSTATUS(probed) != 0 && WEXITSTATUS(probed) != 99))
        GTEST_SKIP() << "valgrind is not there, or cannot run i386 programs";
    // GoogleTest prints the bytes of every test parameter when it registers
    // the tests, padding bytes included: not the filter's doing.
    std::string supp = ::testing::TempDir() + "valgrind-gtest.supp";
    if (FILE* f = fopen(supp.c_str(), "w")) {
        for (const char* kind : {"Value4", "Cond"})
            fprintf(f, "{\n  gtest-parameter-padding-%s\n  Memcheck:%s\n  ...\n  fun:*PrintBytesInObjectTo*\n}\n", kind,
                    kind);
        fclose(f);
    }
    std::string log = ::testing::TempDir() + "valgrind-" + tool + ".log";
    std::string command = std::string("ZUZAD_RELIABILITY_LIGHT=") + (light ? "1" : "0") + " valgrind --tool=" + tool + " --error-exitcode=99 " + options +
                          " --suppressions=" + supp + " --log-file=" + log + " " + self +
                          " --gtest_filter='ReliabilityThreads.*' >/dev/null 2>&1";
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << tool << " found errors; see " << log;
}

TEST(ReliabilityValgrind, MemcheckFindsNoInvalidAccessAndNoLeak)
{
    UnderValgrind("memcheck", "--leak-check=full --errors-for-leak-kinds=definite,indirect --track-origins=yes", false);
}

TEST(ReliabilityValgrind, HelgrindFindsNoRace)
{
    UnderValgrind("helgrind", "", true);
}

}  // namespace
