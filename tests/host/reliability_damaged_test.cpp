// Damaged archives: the corpus archives (when present) and archives of the
// project's writer, cut at many lengths and with bytes changed at many
// places, each run through the archive driver of the fuzz targets (listing
// with pauses, save records and restores, every row extracted with stops
// and short writes).  Every check of the driver holds for every one.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/fuzz_drivers.h"
#include "common/corpus.h"
#include "common/loaded_filter.h"
#include "lib/archive_writer.h"
#include "lib/lh5_encoder.h"

namespace {


struct Named {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Named> Originals()
{
    std::vector<Named> out;
    std::vector<uint8_t> text;
    for (int i = 0; i < 9000; ++i)
        text.push_back(static_cast<uint8_t>("damaged input "[i % 14] + (i / 1500)));
    for (uint8_t level = 0; level < 3; ++level) {
        lzhtools::Archive a;
        a.members.push_back(lzhtools::PackedMember("-lh5-", "a.txt", lzhtools::EncodeLh5(text), text, level));
        a.members.push_back(lzhtools::StoredMember("b.txt", text, level));
        a.members.push_back(lzhtools::DirectoryMember("d/", level));
        a.members.push_back(
            lzhtools::PackedMember("-lh4-", "c.txt", lzhtools::EncodeLh5(text, lzhtools::Lh4Options()), text, level));
        out.push_back({"writer level " + std::to_string(level), lzhtools::WriteArchive(a)});
    }
    if (corpus::Present())
        for (const auto& entry : corpus::ByArchive())
            out.push_back({entry.first, corpus::Archive(entry.first)});
    return out;
}

// The archive input of the driver: flags (1: self-extracting only), seed.
std::vector<uint8_t> Input(const std::vector<uint8_t>& archive, uint8_t flags, uint32_t seed)
{
    std::vector<uint8_t> in = {flags, static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8),
                               static_cast<uint8_t>(seed >> 16), static_cast<uint8_t>(seed >> 24)};
    in.insert(in.end(), archive.begin(), archive.end());
    return in;
}

void Check(const std::vector<uint8_t>& archive, const std::string& what, uint32_t seed)
{
    std::vector<uint8_t> in = Input(archive, 0, seed);
    std::string broken = fuzzing::RunArchive(testlib::LoadedFilter(), in.data(), in.size());
    EXPECT_EQ(broken, "") << what;
}

TEST(DamagedArchives, CutAtManyLengths)
{
    for (const Named& a : Originals()) {
        size_t size = a.bytes.size();
        std::vector<size_t> cuts = {0, 1, 2, 21, 22, 23, 26};
        for (int k = 1; k < 12; ++k)
            cuts.push_back(size * k / 12);
        for (size_t cut : cuts) {
            if (cut >= size)
                continue;
            std::vector<uint8_t> part(a.bytes.begin(), a.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            Check(part, a.name + " cut at " + std::to_string(cut), static_cast<uint32_t>(cut));
        }
    }
}

TEST(DamagedArchives, BytesChangedAtManyPlaces)
{
    for (const Named& a : Originals()) {
        fuzzing::Schedule pick(static_cast<uint32_t>(a.bytes.size()));
        for (int k = 0; k < 24; ++k) {
            std::vector<uint8_t> damaged = a.bytes;
            // Headers first: most of the changes land in the first bytes of
            // the archive or of a member, where the header fields are.
            size_t at = k < 12 ? pick.Next() % std::min<size_t>(damaged.size(), 64) : pick.Next() % damaged.size();
            static const uint8_t kValues[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0x02};
            uint8_t value = k % 3 == 0 ? static_cast<uint8_t>(damaged[at] ^ (1u << (pick.Next() % 8)))
                                       : kValues[pick.Next() % sizeof kValues];
            damaged[at] = value;
            Check(damaged, a.name + ": byte " + std::to_string(at) + " := " + std::to_string(value), pick.Next());
        }
    }
}

}  // namespace
