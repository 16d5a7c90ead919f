// Writes the seed inputs of every fuzz target into one folder per target:
// the archives of the corpus next to the tree (when it is there) as
// archive inputs, the packed bytes of their members as member inputs of
// the matching decoder family, and a few small archives built here.
//   make_seeds OUT_DIR
#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "fuzz_drivers.h"
#include "lib/archive_writer.h"
#include "lib/lh5_encoder.h"

namespace {

constexpr size_t kSeedPackedBytes = 6000;
constexpr size_t kSeedArchiveBytes = 16384;

int written = 0;

void Write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    mkdir(dir.c_str(), 0755);
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++written;
}

std::string Flat(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '_';
    return path;
}

// Archive input: the control prefix, then the archive.
void ArchiveSeed(const std::string& out, const std::string& name, const std::vector<uint8_t>& archive,
                 uint8_t flags)
{
    std::vector<uint8_t> in = {flags, 0x5A, 0x17, 0x00, 0x00};
    size_t n = archive.size() < kSeedArchiveBytes ? archive.size() : kSeedArchiveBytes;
    in.insert(in.end(), archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(n));
    Write(out + "/filter", name, in);
}

struct FamilyDir {
    fuzzing::Family family;
    const char* dir;
};

const FamilyDir kFamilies[] = {{fuzzing::Family::St1, "st1"}, {fuzzing::Family::St0, "st0"},
                               {fuzzing::Family::Dyn, "dyn"}, {fuzzing::Family::Lzs, "lzs"},
                               {fuzzing::Family::Lz5, "lz5"}};

int MethodIndexOf(const std::string& method)
{
    for (int i = 0; i < kMethodCount; ++i)
        if (method == fuzzing::MethodName(i))
            return i;
    return -1;
}

void MemberSeeds(const std::string& out, const std::string& name, int method, uint32_t original,
                 const uint8_t* packed, size_t size)
{
    size_t n = size < kSeedPackedBytes ? size : kSeedPackedBytes;
    uint32_t capped = original < fuzzing::kMemberSizeMask ? original : fuzzing::kMemberSizeMask;
    for (const FamilyDir& fd : kFamilies)
        for (uint8_t selector = 0; selector < 4; ++selector)
            if (fuzzing::MethodOf(fd.family, selector) == method)
                Write(out + "/" + fd.dir, name,
                      fuzzing::MemberInput(fd.family, method, capped, packed, n));
}

void CorpusSeeds(const std::string& out)
{
    if (!corpus::Present())
        return;
    for (const auto& [archive, lines] : corpus::ByArchive()) {
        std::vector<uint8_t> bytes = corpus::Archive(archive);
        ArchiveSeed(out, Flat(archive), bytes, lines[0].IsSfx() ? 1 : 0);
        for (const corpus::Line& l : lines) {
            int method = l.IsRow() ? MethodIndexOf(l.method) : -1;
            if (method < 0 || l.dataOffset > bytes.size())
                continue;
            size_t avail = bytes.size() - l.dataOffset;
            size_t n = l.packedSize < avail ? l.packedSize : avail;
            MemberSeeds(out, Flat(archive) + "_" + l.row, method, l.size, bytes.data() + l.dataOffset, n);
        }
    }
}

// Small archives of this program's own: a stored member of each header
// tail, a directory entry, an empty archive, a self-extracting stub.
void OwnSeeds(const std::string& out)
{
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};
    std::vector<uint8_t> stored = fuzzing::Level0Header("-lh0-", 6, 6, "hello.txt");
    stored.insert(stored.end(), text.begin(), text.end());
    std::vector<uint8_t> dir = fuzzing::Level0Header("-lhd-", 0, 0, "dir\\");
    std::vector<uint8_t> two = stored;
    two.insert(two.end(), dir.begin(), dir.end());
    two.insert(two.end(), stored.begin(), stored.end());
    two.push_back(0);
    ArchiveSeed(out, "own_stored", stored, 0);
    ArchiveSeed(out, "own_two_and_dir", two, 0);
    ArchiveSeed(out, "own_empty", {0}, 0);
    std::vector<uint8_t> sfx(300, 0x90);
    sfx[0] = 'M';
    sfx[1] = 'Z';
    sfx.insert(sfx.end(), two.begin(), two.end());
    ArchiveSeed(out, "own_sfx", sfx, 1);
    // Members whose packed bytes are nothing, or a few zero bytes.
    std::vector<uint8_t> zeros(16, 0);
    for (const FamilyDir& fd : kFamilies)
        for (uint8_t selector = 0; selector < 4; ++selector) {
            int method = fuzzing::MethodOf(fd.family, selector);
            Write(out + "/" + fd.dir, "own_empty_" + std::to_string(method),
                  fuzzing::MemberInput(fd.family, method, 0, nullptr, 0));
            Write(out + "/" + fd.dir, "own_zeros_" + std::to_string(method),
                  fuzzing::MemberInput(fd.family, method, 100, zeros.data(), zeros.size()));
        }
}

// Inputs of a few kinds (text, runs, noise) around window sizes.
std::vector<lzhtools::Bytes> SampleInputs()
{
    std::vector<lzhtools::Bytes> out;
    uint32_t noise = 12345;
    for (uint32_t size : {1u, 100u, 4097u, 8192u, 9000u}) {
        lzhtools::Bytes text, runs, random;
        for (uint32_t i = 0; i < size; ++i) {
            text.push_back(static_cast<uint8_t>("one two three four five "[i % 24]));
            runs.push_back(static_cast<uint8_t>((i / 300) * 37));
            noise = noise * 1103515245u + 12345u;
            random.push_back(static_cast<uint8_t>(noise >> 16));
        }
        out.push_back(text);
        out.push_back(runs);
        out.push_back(random);
    }
    return out;
}

// Members packed by the project's own encoders, and archives of every
// header level written by its archive writer.
void ToolSeeds(const std::string& out)
{
    std::vector<lzhtools::Bytes> inputs = SampleInputs();
    lzhtools::Archive levels;
    for (size_t i = 0; i < inputs.size(); ++i) {
        for (int method : {kMethodLh4, kMethodLh5, kMethodLh6, kMethodLh7}) {
            lzhtools::Lh5Options options;
            options.dictBits = kMethodTable[method].windowBits;
            options.codesPerBlock = i % 2 ? 16384 : 200;
            lzhtools::Bytes packed = lzhtools::EncodeLh5(inputs[i], options);
            MemberSeeds(out, "tool_" + std::to_string(method) + "_" + std::to_string(i), method,
                        static_cast<uint32_t>(inputs[i].size()), packed.data(), packed.size());
            if (inputs[i].size() < 5000)
                levels.members.push_back(lzhtools::PackedMember(fuzzing::MethodName(method),
                                                                "p" + std::to_string(i), packed, inputs[i],
                                                                static_cast<uint8_t>(i % 3)));
        }
    }
    levels.members.push_back(lzhtools::StoredMember("dir/sub/s.txt", inputs[0], 2));
    levels.members.push_back(lzhtools::DirectoryMember("dir/", 1));
    levels.members.push_back(lzhtools::DirectoryMember("dir/sub/", 2));
    lzhtools::Member ext = lzhtools::StoredMember("base", inputs[1], 1);
    ext.ext.push_back(lzhtools::DirectoryExt("x\xffy\xff"));
    ext.ext.push_back(lzhtools::FileNameExt("long.name"));
    levels.members.push_back(ext);
    lzhtools::Bytes archive = lzhtools::WriteArchive(levels);
    ArchiveSeed(out, "tool_levels", archive, 0);
    lzhtools::Archive sfx = levels;
    sfx.stub.assign(1000, 0x4D);
    ArchiveSeed(out, "tool_sfx", lzhtools::WriteArchive(sfx), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    mkdir(out.c_str(), 0755);
    CorpusSeeds(out);
    OwnSeeds(out);
    ToolSeeds(out);
    printf("%d seed inputs in %s\n", written, out.c_str());
    return 0;
}
