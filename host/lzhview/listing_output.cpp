#include "listing_output.h"

#include <time.h>

#include <string_view>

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

const char* Caption(const std::vector<Column>& columns, size_t index, const char* fallback)
{
    const char* c = index < columns.size() ? CaptionOf(columns[index].labelId) : nullptr;
    return c != nullptr ? c : fallback;
}

// The listing is assembled in memory and handed to the stream in pieces of
// about this size: a formatted write per row would cost more than the
// row's own work.
constexpr size_t kPieceSize = 1 << 16;

// Rows appended to `text`, written to `file` whenever a piece is full and
// at the end.
struct ListingText {
    FILE* file;
    std::string text;

    explicit ListingText(FILE* out) : file(out) { text.reserve(kPieceSize + 1024); }
    ~ListingText() { Write(); }
    ListingText(const ListingText&) = delete;
    ListingText& operator=(const ListingText&) = delete;

    // Ends a row (or line); writes the piece when it is full.
    void EndRow()
    {
        text.push_back('\n');
        if (text.size() >= kPieceSize)
            Write();
    }

    void Write()
    {
        fwrite(text.data(), 1, text.size(), file);
        text.clear();
    }
};

// `field` after spaces that fill `width` bytes (printf's "%*s").
void AppendRight(std::string& out, std::string_view field, size_t width)
{
    if (field.size() < width)
        out.append(width - field.size(), ' ');
    out.append(field);
}

// Spaces after what was appended since `start`, to fill `width` bytes
// (printf's "%-*s").
void PadFrom(std::string& out, size_t start, size_t width)
{
    size_t used = out.size() - start;
    if (used < width)
        out.append(width - used, ' ');
}

// The decimal digits of `value`, right-aligned in `width` bytes.  The
// type is the value's own: a 64-bit division is a library call on i386.
template <typename Unsigned>
void AppendNumber(std::string& out, Unsigned value, size_t width = 0)
{
    char digits[20];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    AppendRight(out, std::string_view(p, static_cast<size_t>(end - p)), width);
}

// Exactly `count` digits of `value` at `at`, with leading zeros (printf's
// "%0*u"; `value` has no more digits than that).
void PutDigits(char* at, unsigned value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

void AppendName(std::string& out, const Member& m, bool raw)
{
    if (m.hasName)
        AppendDisplayName(out, m.name, raw);
}

void AppendSystem(std::string& out, const Member& m)
{
    AppendDisplayName(out, m.system, false);
}

// The fields of list -v.  A row without details shows "-" in each (JSON:
// null); a header without a CRC or a system byte shows "-" there.
constexpr std::string_view kNone = "-";

EntryKind KindOf(const Listed& e)
{
    return e.details != nullptr ? e.details->kind : EntryKind::File;
}

// The name as a listing shows it: a directory's with a '/' at its end, a
// link's own name (the part before '|'), with its target under -v.
void AppendEntryName(std::string& out, const Listed& e, bool raw, bool withTarget)
{
    const Member& m = *e.member;
    EntryKind kind = KindOf(e);
    if (kind == EntryKind::Symlink) {
        AppendDisplayName(out, e.details->LinkName(), raw);
        if (withTarget) {
            out += " -> ";
            AppendDisplayName(out, e.details->LinkTarget(), raw);
        }
        return;
    }
    size_t start = out.size();
    AppendName(out, m, raw);
    if (kind == EntryKind::Directory && out.size() > start && out.back() != '/' && out.back() != '\\')
        out.push_back('/');
}

const char* KindName(EntryKind kind)
{
    return kind == EntryKind::Symlink ? "symlink" : kind == EntryKind::Directory ? "directory" : "file";
}

// "YYYY-MM-DD HH:MM:SS" (with `iso`: 'T' between date and time, then the
// zone: "Z" or "+HH:MM") of a UNIX time, in local time or in UTC.
void AppendUnixTime(std::string& out, uint32_t unixTime, bool utc, bool iso)
{
    time_t t = static_cast<time_t>(unixTime);
    struct tm tm = {};
    if ((utc ? gmtime_r(&t, &tm) : localtime_r(&t, &tm)) == nullptr) {
        AppendNumber(out, unixTime);
        return;
    }
    char text[] = "YYYY-MM-DD HH:MM:SS";
    PutDigits(text, static_cast<unsigned>(tm.tm_year + 1900) % 10000, 4);
    PutDigits(text + 5, static_cast<unsigned>(tm.tm_mon + 1), 2);
    PutDigits(text + 8, static_cast<unsigned>(tm.tm_mday), 2);
    PutDigits(text + 11, static_cast<unsigned>(tm.tm_hour), 2);
    PutDigits(text + 14, static_cast<unsigned>(tm.tm_min), 2);
    PutDigits(text + 17, static_cast<unsigned>(tm.tm_sec), 2);
    if (iso)
        text[10] = 'T';
    out.append(text, sizeof text - 1);
    if (!iso)
        return;
    long offset = utc ? 0 : tm.tm_gmtoff;
    if (offset == 0 && utc) {
        out.push_back('Z');
        return;
    }
    char zone[] = "+HH:MM";
    zone[0] = offset < 0 ? '-' : '+';
    unsigned minutes = static_cast<unsigned>((offset < 0 ? -offset : offset) / 60);
    PutDigits(zone + 1, minutes / 60 % 100, 2);
    PutDigits(zone + 4, minutes % 60, 2);
    out.append(zone, sizeof zone - 1);
}

// The time a listing shows: the header's UNIX time where it has one, else
// the DOS date-time (a local time of no known zone).
void AppendShownTime(std::string& out, const Listed& e, bool utc, bool iso)
{
    if (e.details != nullptr && e.details->hasUnixTime) {
        AppendUnixTime(out, e.details->unixTime, utc, iso);
        return;
    }
    size_t start = out.size();
    AppendDosDateTime(out, e.member->dateTime);
    if (iso)
        out[start + 10] = 'T';
}

// The mode as ls shows it ("drwxr-xr-x"); "-" without one.
void AppendMode(std::string& out, const MemberDetails* d)
{
    if (d == nullptr || !d->hasUnixMode) {
        out += kNone;
        return;
    }
    uint16_t mode = d->unixMode;
    uint16_t type = mode & 0170000;
    out.push_back(type == 0040000 || (type == 0 && d->kind == EntryKind::Directory) ? 'd'
                  : type == 0120000 || (type == 0 && d->kind == EntryKind::Symlink) ? 'l'
                                                                                     : '-');
    const char kLetters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        out.push_back(mode & (0400 >> i) ? kLetters[i] : '-');
}

// "uid/gid"; "-" without an owner.
void AppendOwner(std::string& out, const MemberDetails* d)
{
    if (d == nullptr || !d->hasOwner) {
        out += kNone;
        return;
    }
    AppendNumber(out, d->uid);
    out.push_back('/');
    AppendNumber(out, d->gid);
}

// The row number; "-" for a directory entry, which is no row.
void AppendRow(std::string& out, const Listed& e, size_t width)
{
    if (e.isRow)
        AppendNumber(out, e.member->row, width);
    else
        AppendRight(out, kNone, width);
}

void AppendMethod(std::string& out, const MemberDetails* d)
{
    if (d != nullptr)
        out += DisplayComponent(d->method, NameEncoding::Cp932);
    else
        out += kNone;
}

// Packed size as a share of the original size, in tenths of a percent
// ("36.1%"); none for an empty member.
bool HasRatio(const MemberDetails* d)
{
    return d != nullptr && d->originalSize != 0;
}

// `part` as a percentage of `whole` (not 0), to a tenth.
void AppendTenthsPercent(std::string& out, uint64_t part, uint64_t whole, bool percentSign)
{
    uint64_t tenths = (part * 1000 + whole / 2) / whole;
    AppendNumber(out, tenths / 10);
    out.push_back('.');
    out.push_back(static_cast<char>('0' + tenths % 10));
    if (percentSign)
        out.push_back('%');
}

void AppendRatio(std::string& out, const MemberDetails* d, bool percentSign)
{
    if (HasRatio(d))
        AppendTenthsPercent(out, d->packedSize, d->originalSize, percentSign);
    else
        out += kNone;
}

void AppendCrc(std::string& out, const MemberDetails* d)
{
    static const char kDigits[] = "0123456789abcdef";
    if (d == nullptr || !d->hasCrc) {
        out += kNone;
        return;
    }
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kDigits[(d->crc >> shift) & 15]);
}

const char* SystemNameOf(const MemberDetails* d)
{
    return d != nullptr && d->hasSystem ? SystemName(d->system) : nullptr;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    static const char kDigits[] = "0123456789abcdef";
    out.push_back('"');
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            out += "\\u00";
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
}

namespace {

// `, "key": ` and, when the value is not `present`, null; the caller
// appends a present value.
bool JsonKey(std::string& out, const char* key, bool present)
{
    out += ", \"";
    out += key;
    out += "\": ";
    if (!present)
        out += "null";
    return present;
}

// The fields of list -v in a JSON object: null where a row has no details,
// or its header no CRC, system byte, Unix time or mode.
void AppendJsonDetails(std::string& out, const MemberDetails* d)
{
    std::string field;
    if (JsonKey(out, "method", d != nullptr)) {
        AppendMethod(field, d);
        AppendJsonString(out, field);
    }
    if (JsonKey(out, "packed", d != nullptr))
        AppendNumber(out, d->packedSize);
    if (JsonKey(out, "ratio", HasRatio(d)))
        AppendRatio(out, d, false);
    if (JsonKey(out, "crc", d != nullptr && d->hasCrc)) {
        out.push_back('"');
        AppendCrc(out, d);
        out.push_back('"');
    }
    if (JsonKey(out, "level", d != nullptr))
        AppendNumber(out, d->level);
    const char* system = SystemNameOf(d);
    if (JsonKey(out, "os", system != nullptr))
        AppendJsonString(out, system);
    if (JsonKey(out, "type", d != nullptr)) {
        out.push_back('"');
        out += KindName(d->kind);
        out.push_back('"');
    }
    if (JsonKey(out, "unix_time", d != nullptr && d->hasUnixTime))
        AppendNumber(out, d->unixTime);
    if (JsonKey(out, "mode", d != nullptr && d->hasUnixMode)) {
        char octal[8] = "\"000000";
        for (int i = 6, v = d->unixMode; i > 0; --i, v >>= 3)
            octal[i] = static_cast<char>('0' + (v & 7));
        out.append(octal, 7);
        out.push_back('"');
    }
    if (d == nullptr)
        return;
    JsonKey(out, "header_offset", true);
    AppendNumber(out, d->headerPos);
    JsonKey(out, "data_offset", true);
    AppendNumber(out, d->dataPos);
    if (d->kind == EntryKind::Symlink) {
        JsonKey(out, "link_target", true);
        field.clear();
        AppendMatchName(field, d->LinkTarget(), false);
        AppendJsonString(out, field);
    }
}

// The fields after those of the filter's columns and of list -v: the
// time the table shows; the type (under -v it is among the details); with
// -v the owner and a link's own name.
void AppendJsonLineEnd(std::string& out, const Listed& e, const ListingStyle& style)
{
    out += ", \"time\": \"";
    AppendShownTime(out, e, style.utc, true);
    out.push_back('"');
    if (!style.verbose) {
        out += ", \"type\": \"";
        out += KindName(KindOf(e));
        out.push_back('"');
        return;
    }
    const MemberDetails* d = e.details;
    if (JsonKey(out, "uid", d != nullptr && d->hasOwner))
        AppendNumber(out, d->uid);
    if (JsonKey(out, "gid", d != nullptr && d->hasOwner))
        AppendNumber(out, d->gid);
    if (d != nullptr && d->kind == EntryKind::Symlink) {
        JsonKey(out, "link_name", true);
        std::string name;
        AppendMatchName(name, d->LinkName(), false);
        AppendJsonString(out, name);
    }
}

void WriteTable(ListingText& listing, const std::vector<Listed>& entries, const std::vector<Column>& columns,
                const ListingStyle& style, bool complete)
{
    // The columns in the filter's order (name, size, modified, system);
    // the name goes last here, where a long path does not push the others.
    const bool verbose = style.verbose;
    std::string& out = listing.text;
    AppendRight(out, "Row", 5);
    out += "  ";
    if (verbose)
        out += "Method      Packed  ";
    AppendRight(out, Caption(columns, 1, "Size"), 10);
    if (verbose)
        out += "   Ratio   CRC  Lv";
    out += "  ";
    size_t start = out.size();
    out += Caption(columns, 2, "Modified");
    PadFrom(out, start, 19);
    out += "  ";
    start = out.size();
    out += Caption(columns, 3, "System");
    PadFrom(out, start, 8);
    out += "  ";
    if (verbose) {
        // The header's system byte by name: a column of its own, beside
        // the filter's; then its mode and owner.
        start = out.size();
        out += "OS";
        PadFrom(out, start, 10);
        out += "  Mode        Owner        ";
    }
    out += Caption(columns, 0, "Name");
    if (style.bare)
        out.clear();
    else
        listing.EndRow();
    uint64_t total = 0, totalPacked = 0, totalOfPacked = 0;
    size_t rows = 0, directoryEntries = 0;
    for (const Listed& e : entries) {
        const Member& m = *e.member;
        const MemberDetails* d = e.details;
        AppendRow(out, e, 5);
        out += "  ";
        if (verbose) {
            start = out.size();
            AppendMethod(out, d);
            PadFrom(out, start, 6);
            out += "  ";
            if (d != nullptr)
                AppendNumber(out, d->packedSize, 10);
            else
                AppendRight(out, kNone, 10);
            out += "  ";
        }
        AppendNumber(out, m.size, 10);
        out += "  ";
        if (verbose) {
            std::string field;
            AppendRatio(field, d, true);
            AppendRight(out, field, 6);
            out += "  ";
            field.clear();
            AppendCrc(field, d);
            AppendRight(out, field, 4);
            out += "  ";
            if (d != nullptr)
                AppendNumber(out, d->level, 2);
            else
                AppendRight(out, kNone, 2);
            out += "  ";
            if (d != nullptr) {
                totalPacked += d->packedSize;
                totalOfPacked += m.size;
            }
        }
        AppendShownTime(out, e, style.utc, false);
        out += "  ";
        start = out.size();
        AppendSystem(out, m);
        PadFrom(out, start, 8);
        out += "  ";
        if (verbose) {
            start = out.size();
            const char* system = SystemNameOf(d);
            out += system != nullptr ? std::string_view(system) : kNone;
            PadFrom(out, start, 10);
            out += "  ";
            start = out.size();
            AppendMode(out, d);
            PadFrom(out, start, 10);
            out += "  ";
            start = out.size();
            AppendOwner(out, d);
            PadFrom(out, start, 11);
            out += "  ";
        }
        if (m.hasName)
            AppendEntryName(out, e, style.rawNames, verbose);
        else
            out += "(no name: too long for the filter)";
        if (!verbose && KindOf(e) != EntryKind::File)
            out += KindOf(e) == EntryKind::Directory ? " (directory)" : " (link)";
        listing.EndRow();
        total += m.size;
        rows += e.isRow ? 1 : 0;
        directoryEntries += e.isRow ? 0 : 1;
    }
    if (style.bare)
        return;
    AppendNumber(out, rows);
    out += rows == 1 ? " member, " : " members, ";
    AppendNumber(out, total);
    out += total == 1 ? " byte" : " bytes";
    if (verbose && totalOfPacked != 0) {
        out += ", packed ";
        AppendNumber(out, totalPacked);
        out += " (";
        AppendTenthsPercent(out, totalPacked, totalOfPacked, true);
        out += ")";
    }
    if (directoryEntries != 0) {
        out += ", and ";
        AppendNumber(out, directoryEntries);
        out += directoryEntries == 1 ? " directory entry" : " directory entries";
    }
    if (!complete)
        out += " (listing incomplete)";
    listing.EndRow();
}

void WriteTsv(ListingText& listing, const std::vector<Listed>& entries, const ListingStyle& style)
{
    std::string& out = listing.text;
    for (const Listed& e : entries) {
        const Member& m = *e.member;
        const MemberDetails* d = e.details;
        AppendRow(out, e, 0);
        out.push_back('\t');
        AppendName(out, m, style.rawNames);
        out.push_back('\t');
        AppendNumber(out, m.size);
        out.push_back('\t');
        AppendDosDateTime(out, m.dateTime);
        out.push_back('\t');
        AppendSystem(out, m);
        if (style.verbose) {
            out.push_back('\t');
            AppendMethod(out, d);
            out.push_back('\t');
            if (d != nullptr)
                AppendNumber(out, d->packedSize);
            else
                out += kNone;
            out.push_back('\t');
            AppendRatio(out, d, true);
            out.push_back('\t');
            AppendCrc(out, d);
            out.push_back('\t');
            if (d != nullptr)
                AppendNumber(out, d->level);
            else
                out += kNone;
            out.push_back('\t');
            const char* system = SystemNameOf(d);
            out += system != nullptr ? std::string_view(system) : kNone;
        }
        listing.EndRow();
    }
}

// The entries as a JSON array, the rows indented by `indent`.
void AppendJsonMembers(ListingText& listing, const std::vector<Listed>& entries, const ListingStyle& style,
                       const char* indent)
{
    std::string& out = listing.text;
    std::string field;   // a name or system decoded, before it is escaped
    out.push_back('[');
    for (size_t i = 0; i < entries.size(); ++i) {
        const Listed& e = entries[i];
        const Member& m = *e.member;
        if (i != 0)
            out.push_back(',');
        out += "\n";
        out += indent;
        out += "{\"row\": ";
        if (e.isRow)
            AppendNumber(out, m.row);
        else
            out += "null";
        out += ", \"name\": ";
        field.clear();
        AppendName(field, m, false);
        if (m.hasName)
            AppendJsonString(out, field);
        else
            out += "null";
        out += ", \"name_hex\": \"";
        field.clear();
        AppendBytes(field, m.name);
        AppendHex(out, field);
        out += "\", \"size\": ";
        AppendNumber(out, m.size);
        out += ", \"modified\": \"";
        AppendDosDateTime(out, m.dateTime);
        out += "\", \"system\": ";
        field.clear();
        AppendSystem(field, m);
        AppendJsonString(out, field);
        if (style.verbose)
            AppendJsonDetails(out, e.details);
        AppendJsonLineEnd(out, e, style);
        out.push_back('}');
        if (out.size() >= kPieceSize)
            listing.Write();
    }
    if (!entries.empty())
        out.push_back('\n');
}

void WriteJson(ListingText& listing, const std::vector<Listed>& entries, const ListingStyle& style)
{
    AppendJsonMembers(listing, entries, style, "  ");
    listing.text.push_back(']');
    listing.EndRow();
}

}  // namespace

void WriteJsonFailure(FILE* out, const std::string& message, int status, const std::vector<Listed>& entries,
                      const ListingStyle& style)
{
    ListingText listing(out);
    std::string& text = listing.text;
    text += "{\"error\": ";
    AppendJsonString(text, message);
    text += ", \"status\": ";
    AppendNumber(text, static_cast<unsigned>(status));
    text += ", \"members\": ";
    AppendJsonMembers(listing, entries, style, "    ");
    if (!entries.empty())
        text += "  ";
    text += "]}";
    listing.EndRow();
}

void AppendDosDateTime(std::string& out, uint32_t dateTime)
{
    unsigned date = dateTime >> 16, time = dateTime & 0xFFFF;
    char text[] = "YYYY-MM-DD HH:MM:SS";
    PutDigits(text, 1980 + (date >> 9), 4);
    PutDigits(text + 5, (date >> 5) & 15, 2);
    PutDigits(text + 8, date & 31, 2);
    PutDigits(text + 11, time >> 11, 2);
    PutDigits(text + 14, (time >> 5) & 63, 2);
    PutDigits(text + 17, (time & 31) * 2, 2);
    out.append(text, sizeof text - 1);
}

void WriteListing(FILE* out, const std::vector<Listed>& entries, const std::vector<Column>& columns,
                  const ListingStyle& style, bool complete)
{
    ListingText listing(out);
    switch (style.format) {
    case ListFormat::Table: WriteTable(listing, entries, columns, style, complete); break;
    case ListFormat::Tsv: WriteTsv(listing, entries, style); break;
    case ListFormat::Json: WriteJson(listing, entries, style); break;
    }
}

}  // namespace lzhview
