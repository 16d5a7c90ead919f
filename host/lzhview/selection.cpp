#include "selection.h"

#include <fnmatch.h>

namespace lzhview {

namespace {

// The row a selector of decimal digits names; false for anything else.
// Nine digits at the most, so the value cannot overflow.
bool RowNumber(const std::string& selector, uint32_t& row)
{
    if (selector.empty() || selector.size() > 9)
        return false;
    row = 0;
    for (char c : selector) {
        if (c < '0' || c > '9')
            return false;
        row = row * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

// Whether `pattern` matches `path` (a shown name, '/' between
// directories) or one of its leading directories: the name itself, a
// shell wildcard pattern ('*' and '?' also match '/'), or a directory
// (with or without its trailing '/') that holds it.
bool PathSelected(const std::string& pattern, const std::string& path)
{
    if (pattern == path || fnmatch(pattern.c_str(), path.c_str(), 0) == 0)
        return true;
    std::string dir = pattern;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string leading = path.substr(0, slash);
        if (leading == dir || fnmatch(dir.c_str(), leading.c_str(), 0) == 0)
            return true;
    }
    return false;
}

// Whether a member is selected by `pattern`: by its name as shown, as
// raw bytes with '/', or as the filter's bytes.
bool MemberSelected(const Member& m, const std::string& pattern)
{
    return m.hasName && (PathSelected(pattern, MatchName(m.name, false)) ||
                         PathSelected(pattern, MatchName(m.name, true)) || BytesOf(m.name) == pattern);
}

// Marks in `selected` the rows the patterns select.  A pattern that
// selects no member by name but is a number selects that row.
// `unmatched` receives the patterns that select nothing.
void MarkRows(const std::vector<Member>& members, const std::vector<std::string>& patterns,
              std::vector<bool>& selected, std::vector<std::string>& unmatched)
{
    for (const std::string& pattern : patterns) {
        bool any = false;
        for (const Member& m : members)
            if (MemberSelected(m, pattern)) {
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

std::vector<uint32_t> SelectRows(const std::vector<Member>& members, const std::vector<std::string>& patterns,
                                 const std::vector<std::string>& excludes, std::vector<std::string>& unmatched)
{
    std::vector<bool> selected(members.size(), patterns.empty()), excluded(members.size(), false);
    std::vector<std::string> excludesUnmatched;
    MarkRows(members, patterns, selected, unmatched);
    MarkRows(members, excludes, excluded, excludesUnmatched);
    std::vector<uint32_t> rows;
    for (uint32_t row = 0; row < members.size(); ++row)
        if (selected[row] && !excluded[row])
            rows.push_back(row);
    return rows;
}

bool NameSelected(const Options& o, const CharValues& name)
{
    std::string shown = MatchName(name, false), raw = MatchName(name, true);
    auto matches = [&](const std::string& p) { return PathSelected(p, shown) || PathSelected(p, raw); };
    bool selected = o.operands.size() == 1;
    for (size_t i = 1; i < o.operands.size() && !selected; ++i)
        selected = matches(o.operands[i]);
    for (const std::string& p : o.excludes)
        selected = selected && !matches(p);
    return selected;
}

std::vector<uint32_t> SelectedRows(const Options& o, const OpenArchive& a, bool& allFound)
{
    std::vector<std::string> patterns(o.operands.begin() + 1, o.operands.end()), unmatched;
    std::vector<uint32_t> rows = SelectRows(a.session.members(), patterns, o.excludes, unmatched);
    for (const std::string& p : unmatched)
        Message(a.name + ": no member '" + p + "'");
    allFound = unmatched.empty();
    return rows;
}

}  // namespace lzhview
