// The inputs of every fuzz target (fuzz/targets.def) replayed through the
// same drivers against the shared library: the minimized corpus that
// `make fuzz` keeps in fuzz/corpus/TARGET.tar.gz (unpacked by the build
// into its fuzz-corpus/TARGET/), and the inputs of past findings
// in tests/fuzz_regressions/TARGET/ (see the README there), and the whole
// archives of past findings in tests/fuzz_regressions/archives/.  A
// missing folder fails, so that the replay cannot pass by finding nothing.
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/fuzz_drivers.h"
#include "common/corpus.h"
#include "common/loaded_filter.h"

namespace {

const std::string kCorpusDir = ZUZAD_FUZZ_CORPUS_DIR;
const std::string kRegressionDir = std::string(ZUZAD_SOURCE_DIR) + "/tests/fuzz_regressions";
const std::string kArchivesFolder = "archives";

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in `dir` but "." and "..", sorted; none for a missing folder.
std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each input in `dir` through the driver of `t`; returns how many ran.
size_t Replay(const fuzzing::Target& t, const std::string& dir)
{
    std::vector<std::string> names = Entries(dir);
    for (const std::string& name : names) {
        std::vector<uint8_t> in = corpus::ReadFile(dir + "/" + name);
        EXPECT_EQ(fuzzing::Run(testlib::LoadedFilter(), t, in.data(), in.size()), "") << dir << "/" << name;
    }
    return names.size();
}

}  // namespace

namespace fuzzing {

void PrintTo(const Target& t, std::ostream* os)
{
    *os << t.name;
}

}  // namespace fuzzing

namespace {

class FuzzInputs : public ::testing::TestWithParam<fuzzing::Target> {};

TEST_P(FuzzInputs, CorpusReplaysWithEveryCheckHolding)
{
    const std::string dir = kCorpusDir + "/" + GetParam().name;
    ASSERT_TRUE(IsFolder(dir)) << dir << " is missing: `make fuzz` writes fuzz/corpus/" << GetParam().name
                               << ".tar.gz, which the build unpacks";
    EXPECT_GT(Replay(GetParam(), dir), 0u) << dir << " holds no input";
}

TEST_P(FuzzInputs, FindingsReplayWithEveryCheckHolding)
{
    ASSERT_TRUE(IsFolder(kRegressionDir)) << kRegressionDir << " is missing";
    // A target without a folder of findings has none.
    Replay(GetParam(), kRegressionDir + "/" + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(fuzzing::kTargets),
                         [](const ::testing::TestParamInfo<fuzzing::Target>& info) {
                             return std::string(info.param.name);
                         });

TEST(FuzzInputs, EveryFolderOfFindingsNamesATarget)
{
    std::vector<std::string> names = Entries(kRegressionDir);
    ASSERT_NE(std::find(names.begin(), names.end(), "README.md"), names.end()) << "in " << kRegressionDir;
    for (const std::string& name : names)
        if (name != "README.md" && name != kArchivesFolder)
            EXPECT_NE(fuzzing::TargetNamed(name), nullptr) << kRegressionDir << "/" << name << " is no target's";
}

// Each archive of a past finding: through the archive driver (no fault,
// schedule seed 0) with every check holding, and each of its members,
// damaged all, refused with result word 1.
TEST(FuzzInputs, FindingArchivesReplayAndTheirMembersAreRefused)
{
    const std::string dir = kRegressionDir + "/" + kArchivesFolder;
    const std::vector<std::string> names = Entries(dir);
    ASSERT_FALSE(names.empty()) << dir << " holds no archive";
    for (const std::string& name : names) {
        const std::vector<uint8_t> archive = corpus::ReadFile(dir + "/" + name);
        std::vector<uint8_t> in(fuzzing::kArchivePrefix, 0);
        in.insert(in.end(), archive.begin(), archive.end());
        EXPECT_EQ(fuzzing::Run(testlib::LoadedFilter(), *fuzzing::TargetNamed("filter"), in.data(), in.size()), "")
            << name;

        fuzzing::Open o(testlib::LoadedFilter(), archive);
        ASSERT_EQ(o.Start(ZE_FILTER_PLAIN), 0) << name;
        o.rec.breakAnswer = [](int) { return 0; };
        ASSERT_EQ(o.Read(), 0) << name;
        const size_t rows = o.rec.Rows().size();
        ASSERT_GT(rows, 0u) << name;
        fuzzing::ExtractFaults noFaults;
        noFaults.stopPastCap = false;
        for (uint32_t row = 0; row < rows; ++row)
            EXPECT_EQ(fuzzing::Extract(o, o.rec, row, noFaults).resultWord, 1) << name << " row " << row;
    }
}

}  // namespace
