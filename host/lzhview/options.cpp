#include "options.h"

#include <string.h>

namespace lzhview {
namespace {

const char kOverview[] =
    "Usage: lzhview COMMAND [OPTIONS] ARCHIVE [MEMBER...]\n"
    "Looks into an LZH archive through the zuzad_ero filter library: every row\n"
    "and every byte shown is the filter's own work.\n"
    "\n"
    "Commands:\n"
    "  list ARCHIVE                 the members: row, size, modified, system, name\n"
    "  cat ARCHIVE ROW|NAME         one member's bytes to standard output\n"
    "  extract ARCHIVE [ROW|NAME...]  members to files (all when none is named)\n"
    "  help [COMMAND]               this text, or a command's\n"
    "\n"
    "Options for every command:\n"
    "  --filter PATH   load this build of the library (also: LZHVIEW_FILTER);\n"
    "                  by default the one in ../lib next to this program\n"
    "  --plain         open as a plain archive (filter id 1813)\n"
    "  --sfx           open as a self-extracting file (filter id 1814); without\n"
    "                  either, 1814 is used when the file starts with an\n"
    "                  executable stub or not with a member header\n"
    "  --raw-names     names as the archive's bytes, not decoded from Shift_JIS\n"
    "  -h, --help      help (after a command: that command's help)\n"
    "  --version       the versions of lzhview and of the filter library\n"
    "\n"
    "ARCHIVE may be - for standard input.  Rows are counted from 0, as the\n"
    "filter counts them.  Exit status: 0 all done; 1 a member failed or was\n"
    "refused; 2 the archive could not be opened, listed or read, or a usage\n"
    "error.  SIGINT, SIGTERM and SIGHUP end lzhview with that signal, leaving\n"
    "no temporary file.\n";

const char kListHelp[] =
    "Usage: lzhview list [--tsv | --json] ARCHIVE\n"
    "Lists the members the filter reports: row number, original size, the\n"
    "modification date-time (YYYY-MM-DD HH:MM:SS, from the DOS date-time),\n"
    "originating system and name, then a total line.  Directories in a path\n"
    "are shown separated by '/'; names are decoded from Shift_JIS into UTF-8\n"
    "where their bytes are valid Shift_JIS, other bytes show as \\xHH.\n"
    "\n"
    "  --tsv        row<TAB>name<TAB>size<TAB>modified<TAB>system, one member a\n"
    "               line, nothing else\n"
    "  --json       a JSON array of {row, name, name_hex, size, modified,\n"
    "               system}; name_hex is the name's bytes as the filter\n"
    "               delivered them\n"
    "  --raw-names  print names as their bytes (with the archive's backslashes)\n"
    "\n"
    "When the listing fails on a malformed member header, the rows before it\n"
    "are printed and the status is 2.\n";

const char kCatHelp[] =
    "Usage: lzhview cat ARCHIVE ROW|NAME\n"
    "Writes one member's bytes to standard output.  NAME is the name as\n"
    "`lzhview list` shows it (or with --raw-names, its bytes); a name that\n"
    "matches no member but is a number picks that row.  Status 1 when the\n"
    "member does not come out whole (its bytes so far are written).\n";

const char kExtractHelp[] =
    "Usage: lzhview extract ARCHIVE [ROW|NAME...] [-C DIR] [-f] [-k] [--keep-partial] [-v]\n"
    "Writes members (all of them when none is named) to files under DIR,\n"
    "creating the directories their paths name.\n"
    "\n"
    "  -C, --directory DIR  extract under DIR (default: the current directory;\n"
    "                       created with its parents when missing)\n"
    "  -f, --force          replace files that exist\n"
    "  -k, --keep-old       keep files that exist and skip their members\n"
    "  --keep-partial       keep what a failed or interrupted member wrote\n"
    "  -v, --verbose        print each file written\n"
    "  --raw-names          file names as the archive's bytes, not decoded\n"
    "\n"
    "Paths are the archive's, which is outside input: a leading '/' or drive\n"
    "letter is removed (with a warning) and the path taken below DIR; a path\n"
    "with a '..' component is refused (the member is skipped, status 1);\n"
    "nothing is written outside DIR, also not through a symbolic link that is\n"
    "there already.  A member that fails (damaged, cut short, a method the\n"
    "filter does not read) leaves no file behind unless --keep-partial; an\n"
    "archive that shrinks while it is read stops the extraction (status 2).\n"
    "SIGINT, SIGTERM and SIGHUP remove the file being written and end\n"
    "lzhview with that signal.  Files get the member's modification time.\n"
    "A progress bar is shown on standard error when it is a terminal.\n";

bool NeedsValue(const std::string& arg)
{
    return arg == "--filter" || arg == "-C" || arg == "--directory";
}

// An option of `command` (with its value, if it takes one); false with
// `error` when it is not one.
bool ApplyOption(const std::string& name, const std::string& value, Options& o, std::string& error)
{
    Command c = o.command;
    if (name == "--filter") {
        o.filterPath = value;
    } else if (name == "--plain") {
        o.filterChoice = FilterChoice::Plain;
    } else if (name == "--sfx") {
        o.filterChoice = FilterChoice::Sfx;
    } else if (name == "--raw-names") {
        o.rawNames = true;
    } else if (name == "-h" || name == "--help") {
        o.help = true;
    } else if (name == "--version") {
        o.command = Command::Version;
    } else if ((name == "--tsv" || name == "--json") && c == Command::List) {
        o.format = name == "--tsv" ? ListFormat::Tsv : ListFormat::Json;
    } else if ((name == "-C" || name == "--directory") && c == Command::Extract) {
        o.directory = value;
    } else if ((name == "-f" || name == "--force") && c == Command::Extract) {
        o.force = true;
    } else if ((name == "-k" || name == "--keep-old") && c == Command::Extract) {
        o.keepOld = true;
    } else if (name == "--keep-partial" && c == Command::Extract) {
        o.keepPartial = true;
    } else if (name == "-v" || name == "--verbose") {
        o.verbose = true;
    } else {
        error = "unknown option " + name;
        if (c == Command::List || c == Command::Cat || c == Command::Extract)
            error += " (see lzhview help " + std::string(c == Command::List  ? "list"
                                                         : c == Command::Cat ? "cat"
                                                                             : "extract") +
                     ")";
        return false;
    }
    return true;
}

}  // namespace

Command CommandNamed(const std::string& word)
{
    if (word == "list")
        return Command::List;
    if (word == "cat")
        return Command::Cat;
    if (word == "extract")
        return Command::Extract;
    if (word == "help")
        return Command::Help;
    return Command::None;
}

const char* HelpText(Command command)
{
    switch (command) {
    case Command::List: return kListHelp;
    case Command::Cat: return kCatHelp;
    case Command::Extract: return kExtractHelp;
    default: return kOverview;
    }
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error)
{
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool isOption = !optionsEnd && arg.size() > 1 && arg[0] == '-';
        if (isOption && arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (!isOption) {
            if (o.command == Command::None) {
                o.command = CommandNamed(arg);
                if (o.command == Command::None) {
                    error = "unknown command '" + arg + "' (commands: list, cat, extract, help)";
                    return false;
                }
            } else {
                o.operands.push_back(arg);
            }
            continue;
        }
        std::string name = arg, value;
        size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if (arg.size() > 2 && arg[1] != '-' && NeedsValue(arg.substr(0, 2))) {
            name = arg.substr(0, 2);   // -CDIR
            value = arg.substr(2);
        } else if (NeedsValue(arg)) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (!ApplyOption(name, value, o, error))
            return false;
    }
    return true;
}

}  // namespace lzhview
