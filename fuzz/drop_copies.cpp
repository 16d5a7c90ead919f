// Removes from the given folders every file that holds a run of 64 bytes
// (of some variety) found as they are in a file of the reference folder:
// kept fuzz inputs that a run grew from other archivers' archives carry
// pieces of those archives, and those stay out of the project's own files.
//   drop_copies REFERENCE_DIR DIR...
#include <stdio.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kRunBytes = 64;
constexpr uint64_t kBase = 0x100000001B3ull;

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs of fewer distinct byte values than this (zeros, spaces, a short
// pattern repeated) are in every kind of file and tell nothing of where
// an input came from.
constexpr int kMinDistinctBytes = 16;

// Calls `each` with the hash of every run of kRunBytes in `bytes` that
// holds kMinDistinctBytes distinct values or more, rolling the hash and
// the counts on a byte at a time; stops when `each` returns true.
template <typename Each>
bool ForEachRun(const std::vector<uint8_t>& bytes, Each each)
{
    if (bytes.size() < kRunBytes)
        return false;
    uint64_t leaving = 1;   // kBase^(kRunBytes - 1): the weight of the run's first byte
    for (size_t i = 1; i < kRunBytes; ++i)
        leaving *= kBase;
    int counts[256] = {};
    int distinct = 0;
    uint64_t hash = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i >= kRunBytes) {
            const uint8_t out = bytes[i - kRunBytes];
            hash -= (out + 1ull) * leaving;
            distinct -= --counts[out] == 0;
        }
        hash = hash * kBase + bytes[i] + 1;
        distinct += counts[bytes[i]]++ == 0;
        if (i + 1 >= kRunBytes && distinct >= kMinDistinctBytes && each(hash))
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s REFERENCE_DIR DIR...\n", argv[0]);
        return 2;
    }
    std::unordered_set<uint64_t> reference;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1]))
        if (entry.is_regular_file())
            ForEachRun(ReadAll(entry.path()), [&](uint64_t h) {
                reference.insert(h);
                return false;
            });
    int dropped = 0;
    for (int i = 2; i < argc; ++i) {
        if (!fs::is_directory(argv[i]))
            continue;
        for (const auto& entry : fs::directory_iterator(argv[i]))
            if (entry.is_regular_file() &&
                ForEachRun(ReadAll(entry.path()), [&](uint64_t h) { return reference.count(h) != 0; })) {
                fs::remove(entry.path());
                ++dropped;
            }
    }
    printf("%d inputs holding pieces of %s dropped\n", dropped, argv[1]);
    return 0;
}
