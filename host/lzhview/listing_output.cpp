#include "listing_output.h"

#include <inttypes.h>

namespace lzhview {
namespace {

// Captions of the column labels the filter announces by id.
const char* CaptionOf(uint32_t labelId)
{
    switch (labelId) {
    case 0x10113: return "Name";
    case 0x10114: return "Size";
    case 0x10115: return "Modified";
    case 0x1011F: return "System";
    default: return nullptr;
    }
}

std::string Caption(const std::vector<Column>& columns, size_t index, const char* fallback)
{
    const char* c = index < columns.size() ? CaptionOf(columns[index].labelId) : nullptr;
    return c != nullptr ? c : fallback;
}

std::string NameText(const Member& m, bool raw)
{
    return m.hasName ? DisplayName(m.name, raw) : std::string();
}

std::string SystemText(const Member& m)
{
    return DisplayName(m.system, false);
}

// A JSON string: quotes, backslashes and control bytes escaped; the text is
// UTF-8 already (decoded names escape every undecodable byte).
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

void WriteTable(FILE* out, const std::vector<Member>& members, const std::vector<Column>& columns, bool raw,
                bool complete)
{
    // The columns in the filter's order (name, size, modified, system);
    // the name goes last here, where a long path does not push the others.
    fprintf(out, "%5s  %10s  %-19s  %-8s  %s\n", "Row", Caption(columns, 1, "Size").c_str(),
            Caption(columns, 2, "Modified").c_str(), Caption(columns, 3, "System").c_str(),
            Caption(columns, 0, "Name").c_str());
    uint64_t total = 0;
    for (const Member& m : members) {
        fprintf(out, "%5" PRIu32 "  %10" PRIu32 "  %-19s  %-8s  %s\n", m.row, m.size,
                DosDateTimeText(m.dateTime).c_str(), SystemText(m).c_str(),
                m.hasName ? NameText(m, raw).c_str() : "(no name: too long for the filter)");
        total += m.size;
    }
    fprintf(out, "%zu member%s, %" PRIu64 " byte%s%s\n", members.size(), members.size() == 1 ? "" : "s", total,
            total == 1 ? "" : "s", complete ? "" : " (listing incomplete)");
}

void WriteTsv(FILE* out, const std::vector<Member>& members, bool raw)
{
    for (const Member& m : members)
        fprintf(out, "%" PRIu32 "\t%s\t%" PRIu32 "\t%s\t%s\n", m.row, NameText(m, raw).c_str(), m.size,
                DosDateTimeText(m.dateTime).c_str(), SystemText(m).c_str());
}

void WriteJson(FILE* out, const std::vector<Member>& members)
{
    fputs("[", out);
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        fprintf(out, "%s\n  {\"row\": %" PRIu32 ", \"name\": %s, \"name_hex\": \"%s\", \"size\": %" PRIu32
                     ", \"modified\": \"%s\", \"system\": %s}",
                i == 0 ? "" : ",", m.row, m.hasName ? JsonString(NameText(m, false)).c_str() : "null",
                Hex(BytesOf(m.name)).c_str(), m.size, DosDateTimeText(m.dateTime).c_str(),
                JsonString(SystemText(m)).c_str());
    }
    fputs(members.empty() ? "]\n" : "\n]\n", out);
}

}  // namespace

std::string DosDateTimeText(uint32_t dateTime)
{
    unsigned date = dateTime >> 16, time = dateTime & 0xFFFF;
    char text[32];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
             time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

void WriteListing(FILE* out, const std::vector<Member>& members, const std::vector<Column>& columns,
                  ListFormat format, bool rawNames, bool complete)
{
    switch (format) {
    case ListFormat::Table: WriteTable(out, members, columns, rawNames, complete); break;
    case ListFormat::Tsv: WriteTsv(out, members, rawNames); break;
    case ListFormat::Json: WriteJson(out, members); break;
    }
}

}  // namespace lzhview
