// cat: members' bytes to standard output, in archive order (every
// member's when none is named, as lha's p does).
#include <stdio.h>
#include <unistd.h>

#include "commands.h"
#include "selection.h"
#include "signals.h"

namespace lzhview {

int RunCat(const Options& o)
{
    OpenArchive a;
    int status = kDone;
    bool allFound = true;
    std::vector<uint32_t> rows;
    if (!OpenAndSelect(o, "cat", a, status, rows, allFound))
        return status;
    bool allWhole = allFound;
    for (uint32_t row : rows) {
        const Member& m = a.session.members()[row];
        if (Interrupted()) {
            Message("interrupted: row " + std::to_string(row) + " and the rows after it are not written");
            allWhole = false;
            break;
        }
        std::string none = WithoutData(a, m);
        if (!none.empty()) {
            if (o.verbose && !o.quiet)
                Message(Label(m) + ": " + none + ", nothing written");
            continue;
        }
        FdOutputStream out(STDOUT_FILENO);
        Extraction x = a.session.Extract(m.row, out.stream(), [](uint32_t) { return Interrupted(); });
        const bool flushed = out.Flush();
        bool whole = x.resultWord == ZE_EXTRACT_OK && flushed;
        if (!whole)
            Message(a.name + ": " + Label(m) + ": " + ExtractFailure(a, m, x, out));
        else if (o.verbose && !o.quiet)
            Message(Label(m) + ": " + std::to_string(out.written) + " bytes");
        allWhole = allWhole && whole;
        if (out.writeErrno != 0)
            break;
        // An archive that shrank or cannot be read fails every member after.
        if (!ArchiveFault(a.archive).empty())
            return kArchiveFailed;
    }
    if (status != kDone)
        return status;
    return allWhole ? kDone : kMemberFailed;
}

}  // namespace lzhview
