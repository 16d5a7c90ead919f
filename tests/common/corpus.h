// The corpus of archives made by other archivers (outside this tree, next
// to it): its manifest, one line per listed row.  Tests that use it skip
// cleanly when it is not there.
#ifndef TESTS_COMMON_CORPUS_H
#define TESTS_COMMON_CORPUS_H

#include <stdint.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace corpus {

struct Line {
    std::string archive;    // path relative to the corpus folder
    std::string row;        // row number, or "ABORT" / "NOSFX"
    std::string nameHex;    // the member name's bytes as the host receives them, hex
    uint32_t size = 0;
    uint32_t dateTime = 0;
    std::string system;
    std::string crcHex;     // "-" where the header has none
    std::string method;
    uint32_t dataOffset = 0;
    uint32_t packedSize = 0;

    bool IsRow() const { return row != "ABORT" && row != "NOSFX"; }
    int RowNumber() const { return IsRow() ? std::stoi(row) : -1; }
    bool HasCrc() const { return crcHex != "-"; }
    uint16_t Crc() const { return static_cast<uint16_t>(std::stoul(crcHex, nullptr, 16)); }
    std::string NameBytes() const
    {
        std::string out;
        for (size_t i = 0; i + 1 < nameHex.size(); i += 2)
            out.push_back(static_cast<char>(std::stoul(nameHex.substr(i, 2), nullptr, 16)));
        return out;
    }
    // Self-extracting executables are opened with filter id 1814.
    bool IsSfx() const { return archive.size() > 4 && archive.compare(archive.size() - 4, 4, ".exe") == 0; }
};

inline std::string Dir()
{
#ifdef ZUZAD_CORPUS_DIR
    return ZUZAD_CORPUS_DIR;
#else
    return "../shared/corpus";
#endif
}

inline bool Present()
{
    std::ifstream f(Dir() + "/manifest.tsv");
    return f.good();
}

inline std::vector<Line> Manifest()
{
    std::vector<Line> lines;
    std::ifstream f(Dir() + "/manifest.tsv");
    std::string text;
    while (std::getline(f, text)) {
        if (text.empty())
            continue;
        std::vector<std::string> col;
        std::stringstream ss(text);
        std::string cell;
        while (std::getline(ss, cell, '\t'))
            col.push_back(cell);
        Line l;
        l.archive = col[0];
        l.row = col[1];
        if (col.size() >= 10) {
            l.nameHex = col[2];
            l.size = static_cast<uint32_t>(std::stoul(col[3]));
            l.dateTime = static_cast<uint32_t>(std::stoul(col[4], nullptr, 16));
            l.system = col[5];
            l.crcHex = col[6];
            l.method = col[7];
            l.dataOffset = static_cast<uint32_t>(std::stoul(col[8]));
            l.packedSize = static_cast<uint32_t>(std::stoul(col[9]));
        }
        lines.push_back(l);
    }
    return lines;
}

// The manifest grouped by archive, in the manifest's order of rows.
inline std::map<std::string, std::vector<Line>> ByArchive()
{
    std::map<std::string, std::vector<Line>> out;
    for (const Line& l : Manifest())
        out[l.archive].push_back(l);
    return out;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> Archive(const std::string& relative)
{
    return ReadFile(Dir() + "/" + relative);
}

}  // namespace corpus

#endif
