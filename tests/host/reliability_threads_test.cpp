// Several instances on several threads at once: each lists and extracts a
// different archive, and every row and every member's bytes come out as
// when the same work runs one archive after the other; and two instances
// on one thread, taking turns.  The same work then runs under valgrind:
// memcheck (no invalid access, no leak once VwStreamClose and VwFreeProc
// have run; also over the replay of past fuzz findings) and helgrind (no
// race between the instances).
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

// One instance's work on one archive, in the steps a host takes when it
// keeps several archives open: opened (and its section described) when
// made; each ListStep() one VwStreamRead, which pauses at the next row;
// each ExtractStep() the extraction of the next listed row; Finish()
// closes and frees it.
class Turns {
public:
    explicit Turns(const Work& w) : f_(testlib::LoadedFilter()), in_(w.archive), inst_(f_.allocProc())
    {
        rec_.breakAnswer = [](int) { return 1; };
        uint32_t local = 0;
        f_.localUp(0, &local, inst_);
        rec_.Install(f_, inst_);
        VwOpenInfo info{};
        opened_ = f_.streamOpen(in_.stream(), w.filterId, "a.lzh", &info, inst_) == 0;
        if (opened_)
            f_.streamSection(in_.stream(), inst_);
        listing_ = opened_;
    }

    // False once the listing has ended (or failed, or never began).
    bool ListStep()
    {
        if (!listing_)
            return false;
        out_.listResult = f_.streamRead(in_.stream(), inst_);
        const std::vector<host::RtnCall>& calls = rec_.calls;
        if (out_.listResult != 0 ||
            (calls.back().id == ZE_RTN_BREAK && calls.back().args[0] == ZE_BREAK_END_OF_SECTION) ||
            ++listCalls_ == 40000) {
            listing_ = false;
            for (const host::Row& r : rec_.Rows())
                out_.rows.push_back(r.NameBytes() + "/" + std::to_string(r.size) + "/" + std::to_string(r.dateTime) +
                                    "/" + r.SystemText());
        }
        return listing_;
    }

    // False once every listed row has been extracted.
    bool ExtractStep()
    {
        if (listing_ || out_.resultWords.size() == out_.rows.size())
            return false;
        host::MemStream sink;
        VwExtractRequest request{};
        request.output = sink.stream();
        request.memberIndex = static_cast<uint32_t>(out_.resultWords.size());
        uint16_t word = 0xFFFF;
        f_.doSpecial(in_.stream(), &request, &NoStop, 0, &word, 0, inst_);
        out_.resultWords.push_back(word);
        out_.bytes.push_back(sink.written);
        return true;
    }

    Outcome Finish()
    {
        f_.streamClose(in_.stream(), inst_);
        f_.freeProc(inst_);
        return out_;
    }

private:
    host::Filter& f_;
    host::MemStream in_;
    host::Recorder rec_;
    VwInstance* inst_;
    Outcome out_;
    bool opened_ = false;
    bool listing_ = false;
    int listCalls_ = 0;
};

// Opens, lists (pausing at every row), extracts every row, closes, frees.
Outcome ListAndExtract(const Work& w)
{
    Turns t(w);
    while (t.ListStep()) {
    }
    while (t.ExtractStep()) {
    }
    return t.Finish();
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

// Two instances open at once on one thread, as a host with several
// documents open drives the filter: their listings paused and resumed in
// turn, a row of one and then a row of the other, then their extractions
// interleaved; each gives what it gives alone.
TEST(ReliabilityThreads, TwoInstancesOnOneThreadTakingTurnsGiveWhatTheyGiveAlone)
{
    std::vector<Work> works = Archives(true);
    ASSERT_GE(works.size(), 3u);
    for (size_t i = 0; i < works.size(); ++i) {
        const Work& a = works[i];
        const Work& b = works[(i + 1) % works.size()];
        Outcome aloneA = ListAndExtract(a), aloneB = ListAndExtract(b);
        Turns ta(a), tb(b);
        bool more = true;
        while (more) {
            bool stepA = ta.ListStep();
            bool stepB = tb.ListStep();
            more = stepA || stepB;
        }
        more = true;
        while (more) {
            bool stepA = ta.ExtractStep();
            bool stepB = tb.ExtractStep();
            more = stepA || stepB;
        }
        EXPECT_TRUE(ta.Finish() == aloneA) << a.name << " beside " << b.name;
        EXPECT_TRUE(tb.Finish() == aloneB) << b.name << " beside " << a.name;
    }
    // The work is not empty: the writer's archives list and extract whole.
    Outcome first = ListAndExtract(works[0]);
    ASSERT_EQ(first.rows.size(), 3u);
    EXPECT_EQ(first.resultWords, (std::vector<uint16_t>{0, 0, 0}));
}

// Corpus members whose header CRC is known come out with that CRC.
TEST(ReliabilityThreads, CorpusWorkExtractsByTheManifest)
{
    if (!corpus::Present())
        GTEST_SKIP() << "no corpus at " << corpus::Dir();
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

// Runs this test program under valgrind with `tool` on the tests that
// `filter` names (`light`: small archives only).
// Skipped where valgrind is missing or cannot run i386 programs, and in
// the sanitizer build (the two do not mix).
void UnderValgrind(const std::string& tool, const std::string& options, bool light, const std::string& filter)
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
                          " --gtest_filter='" + filter + "' >/dev/null 2>&1";
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << tool << " found errors; see " << log;
}

TEST(ReliabilityValgrind, MemcheckFindsNoInvalidAccessAndNoLeak)
{
    // The tests above, and the replay of past findings, which once read
    // outside the filter's buffers.
    UnderValgrind("memcheck", "--leak-check=full --errors-for-leak-kinds=definite,indirect --track-origins=yes", false,
                  "ReliabilityThreads.*:*FuzzInputs.Findings*:FuzzInputs.FindingArchives*");
}

TEST(ReliabilityValgrind, HelgrindFindsNoRace)
{
    UnderValgrind("helgrind", "", true, "ReliabilityThreads.*");
}

}  // namespace
