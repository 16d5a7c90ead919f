// lzhview: a command-line host for the zuzad_ero filter.  It lists an LZH
// archive, writes a member to standard output, or extracts members to
// files, speaking to the filter only through its exported interface.  This
// file reads the command line and hands it to its command.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "commands.h"
#include "listing_output.h"
#include "options.h"
#include "signals.h"

#ifndef LZHVIEW_VERSION
#define LZHVIEW_VERSION "0"
#endif

namespace lzhview {
namespace {

int RunVersion(const Options& o)
{
    printf("lzhview %s\n", LZHVIEW_VERSION);
    host::Filter filter;
    std::string path, error;
    if (!LoadFilter(filter, o.filterPath, path, error)) {
        Message(error);
        return kArchiveFailed;
    }
    std::string stamp = FilterBuildStamp(filter);
    printf("filter %s, built %s\n", path.c_str(), stamp.empty() ? "(not reported)" : stamp.c_str());
    return kDone;
}

int Run(int argc, char** argv)
{
    Options o;
    std::string error;
    if (!ParseOptions(argc, argv, o, error)) {
        // --json promises one document, also for a command line it cannot
        // run.
        if (o.format == ListFormat::Json)
            WriteJsonFailure(stdout, error, kArchiveFailed, {}, ListingStyle());
        return Usage(error);
    }
    if (o.command == Command::Version)
        return RunVersion(o);
    if (o.command == Command::Help || o.help || o.command == Command::None) {
        Command topic = o.command;
        if (o.command == Command::Help)
            topic = o.operands.empty() ? Command::None : CommandNamed(o.operands[0]);
        if (o.command == Command::Help && !o.operands.empty() && topic == Command::None)
            return Usage("no command '" + o.operands[0] + "'");
        fputs(HelpText(topic), o.command == Command::None && !o.help ? stderr : stdout);
        return o.command == Command::None && !o.help ? kArchiveFailed : kDone;
    }
    InstallInterruptHandler();
    ReadUmask();
    SetNameEncoding(o.encoding);
    switch (o.command) {
    case Command::List: return RunList(o);
    case Command::Cat: return RunCat(o);
    case Command::Test: return RunTest(o);
    case Command::Salvage: return RunSalvage(o);
    default: return RunExtract(o);
    }
}

}  // namespace
}  // namespace lzhview

int main(int argc, char** argv)
{
    int status = lzhview::Run(argc, argv);
    // Whatever went to standard output must have arrived (a full disk, a
    // closed pipe's reader): otherwise the run failed.
    if ((fflush(stdout) != 0 || ferror(stdout)) && status != 2) {
        fprintf(stderr, "lzhview: cannot write standard output: %s\n", strerror(errno != 0 ? errno : EIO));
        status = 2;
    }
    lzhview::EndLikeTheSignal();
    return status;
}
