// list: the rows, as a table, TSV or JSON.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "commands.h"
#include "listing_output.h"
#include "selection.h"

namespace lzhview {

int RunList(const Options& o)
{
    if (o.operands.empty()) {
        const char kNoArchive[] = "list takes an ARCHIVE, then the members (all when none is named)";
        if (o.format == ListFormat::Json)
            WriteJsonFailure(stdout, kNoArchive, kArchiveFailed, {}, nullptr);
        return Usage(kNoArchive);
    }
    OpenArchive a;
    int status = OpenAndList(o, a);
    const ArchiveDetails* details = o.verbose ? &a.details : nullptr;
    if (o.format == ListFormat::Json && status != kDone && !a.session.stoppedByHost()) {
        WriteJsonFailure(stdout, a.failure, status, a.session.members(), details);
        return status;
    }
    if (status != kDone && a.session.members().empty())
        return status;
    bool allFound = true;
    std::vector<uint32_t> rows = SelectedRows(o, a, allFound);
    std::vector<Member> shown;
    for (uint32_t row : rows)
        shown.push_back(a.session.members()[row]);
    WriteListing(stdout, shown, a.session.columns(), o.format, o.rawNames, a.listed && !a.partial, details, o.quiet);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        Message(std::string("cannot write the listing: ") + strerror(errno));
        return kArchiveFailed;
    }
    if (status == kDone && !allFound)
        return kMemberFailed;
    return status;
}

}  // namespace lzhview
