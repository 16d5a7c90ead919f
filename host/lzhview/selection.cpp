#include "selection.h"

#include <fnmatch.h>

namespace lzhview {

namespace {

// Whether `pattern` matches `path` (a shown name, '/' between
// directories) or one of its leading directories: the name itself, a
// shell wildcard pattern ('*' and '?' also match '/'; only with
// `wildcards`), or a directory (with or without its trailing '/') that
// holds it.
bool PathSelected(const std::string& pattern, const std::string& path, bool wildcards)
{
    auto matches = [wildcards](const std::string& p, const std::string& text) {
        return p == text || (wildcards && fnmatch(p.c_str(), text.c_str(), 0) == 0);
    };
    if (matches(pattern, path))
        return true;
    std::string dir = pattern;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (matches(dir, path.substr(0, slash)))
            return true;
    return false;
}

// Whether a name is selected by `pattern`: as shown, as raw bytes with
// '/', or as the filter's bytes.
bool NameMatches(const CharValues& name, const std::string& pattern, bool wildcards)
{
    return PathSelected(pattern, MatchName(name, false), wildcards) ||
           PathSelected(pattern, MatchName(name, true), wildcards) || BytesOf(name) == pattern;
}

// Whether a member is selected by `pattern`: by its name or, for a
// symbolic link (`name|target`), by its own name.
bool MemberSelected(const Member& m, const MemberDetails* d, const std::string& pattern, bool wildcards)
{
    if (!m.hasName)
        return false;
    if (NameMatches(m.name, pattern, wildcards))
        return true;
    return d != nullptr && d->kind == EntryKind::Symlink && NameMatches(d->LinkName(), pattern, wildcards);
}

// Whether `pattern` is taken literally: the exact name of a member (or of
// a directory holding one), so that brackets and the other wildcard
// characters in a name select that name alone.
bool NamesAMember(const std::vector<Member>& members, const ArchiveDetails* details, const std::string& pattern)
{
    for (const Member& m : members)
        if (MemberSelected(m, details != nullptr ? details->ForRow(m.row) : nullptr, pattern, false))
            return true;
    return false;
}

// Marks in `selected` the rows the patterns select.  A pattern that
// selects no member by name but is a number selects that row.
// `unmatched` receives the patterns that select nothing.
void MarkRows(const std::vector<Member>& members, const ArchiveDetails* details,
              const std::vector<std::string>& patterns, std::vector<bool>& selected,
              std::vector<std::string>& unmatched)
{
    for (const std::string& pattern : patterns) {
        bool any = false, wildcards = !NamesAMember(members, details, pattern);
        for (const Member& m : members)
            if (MemberSelected(m, details != nullptr ? details->ForRow(m.row) : nullptr, pattern, wildcards)) {
                selected[m.row] = true;
                any = true;
            }
        uint32_t row = 0;
        if (!any && RowNumber(pattern, row) && row < members.size()) {
            selected[row] = true;
            any = true;
        }
        if (!any)
            unmatched.push_back(pattern);
    }
}

}  // namespace

std::vector<uint32_t> SelectRows(const std::vector<Member>& members, const ArchiveDetails* details,
                                 const std::vector<std::string>& patterns, const std::vector<uint32_t>& rowNumbers,
                                 const std::vector<std::string>& excludes, std::vector<std::string>& unmatched)
{
    bool all = patterns.empty() && rowNumbers.empty();
    std::vector<bool> selected(members.size(), all), excluded(members.size(), false);
    std::vector<std::string> excludesUnmatched;
    MarkRows(members, details, patterns, selected, unmatched);
    for (uint32_t row : rowNumbers)
        if (row < members.size())
            selected[row] = true;
    MarkRows(members, details, excludes, excluded, excludesUnmatched);
    std::vector<uint32_t> rows;
    for (uint32_t row = 0; row < members.size(); ++row)
        if (selected[row] && !excluded[row])
            rows.push_back(row);
    return rows;
}

bool NameSelected(const Options& o, const CharValues& name)
{
    bool selected = o.operands.size() == 1 && o.rows.empty();
    for (size_t i = 1; i < o.operands.size() && !selected; ++i)
        selected = NameMatches(name, o.operands[i], true);
    for (const std::string& p : o.excludes)
        selected = selected && !NameMatches(name, p, true);
    return selected;
}

std::vector<uint32_t> SelectedRows(const Options& o, const OpenArchive& a, bool& allFound)
{
    std::vector<std::string> patterns(o.operands.begin() + 1, o.operands.end()), unmatched;
    std::vector<uint32_t> rows = SelectRows(a.session.members(), &a.details, patterns, o.rows, o.excludes, unmatched);
    allFound = true;
    for (const std::string& p : unmatched) {
        // A pattern that selects a directory entry (no row) selects something.
        bool entry = false;
        for (const MemberDetails& d : a.details.entries)
            entry = entry || (d.IsDirectoryEntry() && NameMatches(d.name, p, true));
        if (entry)
            continue;
        Message(a.name + ": no member '" + p + "'");
        allFound = false;
    }
    for (uint32_t row : o.rows)
        if (row >= a.session.members().size()) {
            Message(a.name + ": no row " + std::to_string(row) + " (the archive lists " +
                    std::to_string(a.session.members().size()) + ")");
            allFound = false;
        }
    return rows;
}

bool OpenAndSelect(const Options& o, const char* command, OpenArchive& a, int& status, std::vector<uint32_t>& rows,
                   bool& allFound)
{
    if (o.operands.empty()) {
        status = Usage(std::string(command) + " takes an ARCHIVE, then the members (all when none is named)");
        return false;
    }
    status = OpenAndList(o, a);
    if (status != kDone && !a.partial)
        return false;
    rows = SelectedRows(o, a, allFound);
    return true;
}

}  // namespace lzhview
