// The command line of lzhview: a command, its arguments and options, in
// any order after the command (options may also come before it); "--"
// ends the options.
#ifndef LZHVIEW_OPTIONS_H
#define LZHVIEW_OPTIONS_H

#include <string>
#include <vector>

#include "filter_session.h"
#include "listing_output.h"

namespace lzhview {

enum class Command { None, List, Cat, Extract, Test, Salvage, Help, Version };

struct Options {
    Command command = Command::None;
    std::vector<std::string> operands;   // ARCHIVE, then MEMBER patterns
    std::vector<std::string> excludes;   // --exclude: patterns of members left out
    std::vector<uint32_t> rows;          // --row: rows selected by number
    std::string filterPath;              // --filter
    FilterChoice filterChoice = FilterChoice::Auto;
    bool rawNames = false;
    NameEncoding encoding = NameEncoding::Auto;   // --encoding
    ListFormat format = ListFormat::Table;
    std::string directory = ".";         // -C
    bool force = false;
    bool keepOld = false;                // -k: existing files stay, their members are skipped
    bool keepPartial = false;
    bool junkPaths = false;              // -j: every file into DIR itself, without its directories
    bool dryRun = false;                 // -n: say what would be written, write nothing
    bool verbose = false;
    bool quiet = false;                  // -q: nothing that is not an error
    bool help = false;                   // --help: the command's help
    bool utc = false;                    // --utc: UNIX times listed in UTC, not local time
};

// Parses argv; false with `error` set for a usage error.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// The row a word of decimal digits names; false for anything else.  Nine
// digits at the most, so the value cannot overflow.
bool RowNumber(const std::string& word, uint32_t& row);

// The help text of a command (Command::None: the overview).
const char* HelpText(Command command);

// The command named `word`, or Command::None.  The letters of lha's
// commands name them too: l and v (list, v with -v), x and e (extract, e
// with -j), t (test) and p (cat); `o` receives what a letter implies.
Command CommandNamed(const std::string& word, Options* o = nullptr);

// lha's form of a command: its letter, then modifiers: q (-q) and v (-v)
// for every letter; n (-n), f (-f), i (-j) and w=DIR (-C DIR, the rest of
// the word) for x and e.  Command::None when `word` does not start with
// a letter; with `error` set when a modifier is not one of these.
Command LhaCommand(const std::string& word, Options& o, std::string& error);

}  // namespace lzhview

#endif
