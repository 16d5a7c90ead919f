// Writes the seed inputs of every fuzz target into one folder per target:
// into OUT_DIR small archives built here and by the project's archive
// writer as archive inputs, and members packed by the project's own
// encoders as member inputs of the matching decoder family; with
// CORPUS_OUT_DIR, and when the corpus of other archivers' archives is
// there (tests/common/corpus.h), each of its archives as an archive input
// and each member's packed data as a member input of its method's family.
// Those show the filter data the way the real world writes them; they go
// to a folder of their own, so that none of them is merged as it is into
// the kept corpus (fuzz/run.sh).
//   make_seeds OUT_DIR [CORPUS_OUT_DIR]
#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "fuzz_drivers.h"
#include "lib/archive_writer.h"
#include "lib/lh5_encoder.h"
#include "lib/pack_methods.h"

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

// Archive input: the control prefix, then the archive.
void ArchiveSeed(const std::string& out, const std::string& name, const std::vector<uint8_t>& archive,
                 uint8_t flags)
{
    std::vector<uint8_t> in = {flags, 0x5A, 0x17, 0x00, 0x00};
    size_t n = archive.size() < kSeedArchiveBytes ? archive.size() : kSeedArchiveBytes;
    in.insert(in.end(), archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(n));
    for (const fuzzing::Target& t : fuzzing::kTargets)
        if (t.archive)
            Write(out + "/" + t.name, name, in);
}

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
    for (const fuzzing::Target& t : fuzzing::kTargets)
        for (uint8_t selector = 0; selector < 4; ++selector)
            if (!t.archive && fuzzing::MethodOf(t.family, selector) == method)
                Write(out + "/" + t.name, name, fuzzing::MemberInput(t.family, method, capped, packed, n));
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
    for (const fuzzing::Target& t : fuzzing::kTargets)
        for (uint8_t selector = 0; selector < 4 && !t.archive; ++selector) {
            int method = fuzzing::MethodOf(t.family, selector);
            Write(out + "/" + t.name, "own_empty_" + std::to_string(method),
                  fuzzing::MemberInput(t.family, method, 0, nullptr, 0));
            Write(out + "/" + t.name, "own_zeros_" + std::to_string(method),
                  fuzzing::MemberInput(t.family, method, 100, zeros.data(), zeros.size()));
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

// The project's encoder of a compressed method; the block methods with
// blocks of few codes for odd inputs, so that both block paths get seeds.
lzhtools::Bytes Encode(const lzhtools::PackMethod& method, const lzhtools::Bytes& input, size_t variant)
{
    if (method.blockOptions == nullptr)
        return method.encode(input);
    lzhtools::Lh5Options options = method.blockOptions();
    options.codesPerBlock = variant % 2 ? 16384 : 200;
    return lzhtools::EncodeLh5(input, options);
}

// Members packed by the project's own encoders, and archives of every
// header level written by its archive writer.
void ToolSeeds(const std::string& out)
{
    std::vector<lzhtools::Bytes> inputs = SampleInputs();
    lzhtools::Archive levels;
    for (size_t i = 0; i < inputs.size(); ++i) {
        for (const lzhtools::PackMethod& pack : lzhtools::PackMethods()) {
            if (pack.stored)
                continue;
            const char* method = pack.name;
            lzhtools::Bytes packed = Encode(pack, inputs[i], i);
            std::string name = "tool_" + std::string(method + 1, 3) + "_" + std::to_string(i);
            MemberSeeds(out, name, MethodIndexOf(method), static_cast<uint32_t>(inputs[i].size()),
                        packed.data(), packed.size());
            // Small members only: an archive input's time grows with its
            // members' sizes.
            if (inputs[i].size() < 1000)
                levels.members.push_back(lzhtools::PackedMember(method, "p" + std::to_string(i), packed,
                                                                inputs[i], static_cast<uint8_t>(i % 4)));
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

// Every archive of the corpus, and every member of them that a member
// target decodes, as seeds.
void CorpusSeeds(const std::string& out)
{
    for (const auto& [path, lines] : corpus::ByArchive()) {
        std::vector<uint8_t> archive = corpus::Archive(path);
        std::string name = "corpus_";
        for (char c : path)
            name.push_back(c == '/' ? '_' : c);
        bool sfx = !lines.empty() && lines[0].IsSfx();
        ArchiveSeed(out, name, archive, sfx ? 1 : 0);
        for (const corpus::Line& l : lines) {
            int method = MethodIndexOf(l.method);
            if (!l.IsRow() || method < 0 || l.dataOffset > archive.size() ||
                l.packedSize > archive.size() - l.dataOffset)
                continue;
            MemberSeeds(out, name + "_" + l.row, method, l.size, archive.data() + l.dataOffset, l.packedSize);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s OUT_DIR [CORPUS_DIR]\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    mkdir(out.c_str(), 0755);
    OwnSeeds(out);
    ToolSeeds(out);
    if (argc == 3 && corpus::Present()) {
        mkdir(argv[2], 0755);
        CorpusSeeds(argv[2]);
    }
    printf("%d seed inputs in %s\n", written, out.c_str());
    return 0;
}
