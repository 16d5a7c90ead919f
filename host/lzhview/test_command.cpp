// test: every selected member extracted to nowhere: ok, or why not.
#include <stdio.h>

#include "commands.h"
#include "listing_output.h"
#include "selection.h"
#include "signals.h"

namespace lzhview {

namespace {

// One member of `test`: ok, or why it failed.
struct TestLine {
    // Borrowed from the session's member list, so a line must not outlive the OpenArchive it was
    // made from.
    const Member* member;
    std::string failure;   // empty when it came out whole
    std::string note;      // what a row without data is
};

void PrintTestLine(const Options& o, const OpenArchive& a, const TestLine& t)
{
    // Quiet drops only the lines of members that passed; a failure is still printed.
    if (o.quiet && t.failure.empty())
        return;
    std::string line = Label(*t.member) + ": " + (!t.failure.empty() ? t.failure
                                                  : t.note.empty()    ? std::string("ok")
                                                                      : "ok (" + t.note + ")");
    const MemberDetails* d = a.details.ForRow(t.member->row);
    if (o.verbose && d != nullptr)
        line += " (" + DisplayComponent(d->method, NameEncoding::Cp932) + ", " + std::to_string(t.member->size) +
                " bytes)";
    printf("%s\n", line.c_str());
}

// Builds the whole document in one string and writes it at the end. An archive error comes first,
// followed by whatever members were tested, so a listing that ended part-way yields both; with no
// lines the array is a plain [].
void PrintTestJson(const OpenArchive& a, const std::vector<TestLine>& lines, int archiveStatus)
{
    std::string out = "{";
    if (archiveStatus != kDone) {
        out += "\"error\": ";
        AppendJsonString(out, a.failure);
        out += ", \"status\": " + std::to_string(archiveStatus) + ", ";
    }
    out += "\"members\": [";
    size_t failed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TestLine& t = lines[i];
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"row\": " + std::to_string(t.member->row) + ", \"name\": ";
        if (t.member->hasName)
            AppendJsonString(out, MatchName(t.member->name, false));
        else
            out += "null";
        if (!t.note.empty()) {
            out += ", \"note\": ";
            AppendJsonString(out, t.note);
        }
        // The passing form closes the object here; the failing one leaves it open until the reason
        // has been appended and the brace added below.
        out += t.failure.empty() ? ", \"ok\": true, \"error\": null}" : ", \"ok\": false, \"error\": ";
        if (!t.failure.empty()) {
            AppendJsonString(out, t.failure);
            out += "}";
            ++failed;
        }
    }
    out += lines.empty() ? "]" : "\n]";
    out += ", \"tested\": " + std::to_string(lines.size()) + ", \"failed\": " + std::to_string(failed) + "}\n";
    fputs(out.c_str(), stdout);
}

// test: every selected member extracted to nowhere, as an archiver's
// "t" does.

}  // namespace

int RunTest(const Options& o)
{
    OpenArchive a;
    if (o.operands.empty()) {
        // Kept in the archive record because the JSON printer takes its error text from there; the
        // usage message then repeats the same words.
        a.failure = "test takes an ARCHIVE, then the members (all when none is named)";
        if (o.format == ListFormat::Json)
            PrintTestJson(a, {}, kArchiveFailed);
        return Usage(a.failure);
    }
    int status = OpenAndList(o, a);
    bool json = o.format == ListFormat::Json;
    std::vector<TestLine> lines;
    // A partial listing goes on with the rows it gave, and its status is kept for the JSON and the
    // exit code.
    if (status != kDone && !a.partial) {
        if (json)
            PrintTestJson(a, lines, status);
        return status;
    }
    bool allFound = true;
    std::vector<uint32_t> rows = SelectedRows(o, a, allFound);
    size_t failed = 0;
    for (uint32_t row : rows) {
        if (Interrupted()) {
            Message("interrupted: row " + std::to_string(row) + " and the rows after it are not tested");
            // Makes the run end as kMemberFailed even when every row tested so far passed.
            allFound = false;
            break;
        }
        const Member& m = a.session.members()[row];
        TestLine t{&m, "", WithoutData(a, m)};
        // A row with a note has no data to extract, so it counts as tested and ok.
        if (t.note.empty()) {
            FdOutputStream nowhere(-1);
            // The progress answer turns nonzero once a signal has arrived, which asks the filter
            // to stop inside a member; the check at the top of the loop then ends the run before
            // the next row.
            Extraction x = a.session.Extract(m.row, nowhere.stream(), [](uint32_t) { return Interrupted(); });
            if (x.resultWord != ZE_EXTRACT_OK)
                t.failure = ExtractFailure(a, m, x, nowhere);
        }
        failed += t.failure.empty() ? 0 : 1;
        if (!json)
            PrintTestLine(o, a, t);
        lines.push_back(t);
    }
    if (json) {
        PrintTestJson(a, lines, status);
    } else if (!o.quiet) {
        // Three rows with one failure give "3 members tested, 1 failed"; a single good row gives
        // "1 member tested, all ok".
        std::string summary = std::to_string(lines.size()) + (lines.size() == 1 ? " member" : " members") + " tested, ";
        summary += failed == 0 ? "all ok" : std::to_string(failed) + " failed";
        printf("%s\n", summary.c_str());
    }
    fflush(stdout);
    // The archive's own status takes precedence over member failures.
    if (status != kDone)
        return status;
    return failed == 0 && allFound ? kDone : kMemberFailed;
}

}  // namespace lzhview
