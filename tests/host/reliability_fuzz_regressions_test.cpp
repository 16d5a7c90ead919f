// Every input the fuzz targets ever failed on, replayed through the same
// drivers against the shared library: tests/fuzz_regressions/TARGET/ holds
// the inputs of each target (filter: archive inputs; st1, st0, dyn, lzs,
// lz5: member inputs of that decoder family).
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/fuzz_drivers.h"
#include "common/corpus.h"
#include "common/loaded_filter.h"

namespace {


std::vector<std::string> InputsOf(const std::string& target)
{
    std::string dir = std::string(ZUZAD_SOURCE_DIR) + "/tests/fuzz_regressions/" + target;
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Target {
    const char* name;
    int family;   // -1: the archive driver
};

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegressions, ReplayWithEveryCheckHolding)
{
    const Target& t = GetParam();
    std::vector<std::string> files = InputsOf(t.name);
    if (files.empty())
        GTEST_SKIP() << "no regression inputs for " << t.name;
    for (const std::string& file : files) {
        std::vector<uint8_t> in = corpus::ReadFile(file);
        std::string broken =
            t.family < 0 ? fuzzing::RunArchive(testlib::LoadedFilter(), in.data(), in.size())
                         : fuzzing::RunMember(testlib::LoadedFilter(), static_cast<fuzzing::Family>(t.family), in.data(), in.size());
        EXPECT_EQ(broken, "") << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions,
                         ::testing::Values(Target{"filter", -1}, Target{"st1", 0}, Target{"st0", 1},
                                           Target{"dyn", 2}, Target{"lzs", 3}, Target{"lz5", 4}),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
