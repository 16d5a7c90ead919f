/*
 * Turns the command line into an Options value and holds the help texts. ParseOptions walks the
 * words once from left to right: it looks for the command through CommandNamed and then
 * LhaCommand, passes options to ApplyOption, and keeps the remaining words as operands. The
 * command found so far steers the rest, since ApplyOption judges an option by o.command; an option
 * that only some commands have must therefore come after the command word. A failure is reported
 * by filling `error`, and Options may then already be partly changed, so it should not be used.
 */
#include "options.h"

#include <string.h>
#include <strings.h>

namespace lzhview {
namespace {

// HelpText returns this text for every command without a text of its own, so also when no command
// was given. The literals are joined into one string, so each row needs its own \n or the next one
// runs on in the same line. The lha modifiers, short options and encodings named here are decided
// in LhaCommand, ApplyOption and EncodingNamed; a change there has to be repeated here.
const char kOverview[] =
    "Usage: lzhview COMMAND [OPTIONS] ARCHIVE [MEMBER...]\n"
    "Looks into an LZH archive through the zuzad_ero filter library: every row\n"
    "and every byte shown is the filter's own work.\n"
    "\n"
    "Commands:\n"
    "  list ARCHIVE [MEMBER...]     the members: row, size, modified, system, name\n"
    "  cat ARCHIVE [MEMBER...]      members' bytes to standard output\n"
    "  extract ARCHIVE [MEMBER...]  members to files (all when none is named)\n"
    "  test ARCHIVE [MEMBER...]     extract to nowhere: ok, or why not\n"
    "  salvage ARCHIVE [-C DIR]     extract what can be read of a damaged archive,\n"
    "                               searching past headers that are broken\n"
    "  help [COMMAND]               this text, or a command's\n"
    "lha's command letters work too, also after a dash (-x): l and v (list,\n"
    "list -v), x and e (extract, extract -j), t (test) and p (cat), with lha's\n"
    "modifiers after the letter: q (-q), v (-v) and, for x and e, n (-n),\n"
    "f (-f), i (-j) and w=DIR (-C DIR), as in `lzhview xvw=out a.lzh`.\n"
    "\n"
    "A MEMBER is a name as `lzhview list` shows it, a shell wildcard pattern\n"
    "matched against that name ('*' and '?' also match '/', [...] is a set of\n"
    "characters, except in a MEMBER that is the exact name of a member), or a\n"
    "directory, which selects what is under it.  --row N (repeatable) selects\n"
    "row N; a bare number selects that row too where no member has it as its\n"
    "name.  Selected members are taken in archive order.  --exclude PATTERN\n"
    "(repeatable) leaves out what PATTERN selects, matched the same way.\n"
    "\n"
    "Options for every command:\n"
    "  -v, --verbose   say more (list: method, packed size, ratio, CRC-16,\n"
    "                  header level, system)\n"
    "  -q, --quiet     say nothing that is not an error\n"
    "  --encoding=E    how names are read: auto (default: UTF-8 for a name that\n"
    "                  is valid UTF-8 and not plain ASCII, else cp932), cp932\n"
    "                  (Shift_JIS), utf-8 or latin1; files are named the same way\n"
    "  --raw-names     names as the archive's bytes, not decoded\n"
    "  --filter PATH   load this build of the library (also: LZHVIEW_FILTER);\n"
    "                  by default the one in ../lib next to this program\n"
    "  --plain         open as a plain archive (filter id 1813)\n"
    "  --sfx           open as a self-extracting file (filter id 1814); without\n"
    "                  either, 1814 is used when the file starts with an\n"
    "                  executable stub or not with a member header\n"
    "  -h, --help      help (after a command: that command's help)\n"
    "  --version       the versions of lzhview and of the filter library\n"
    "Short options combine: -fv is -f -v.\n"
    "\n"
    "ARCHIVE may be - for standard input.  Rows are counted from 0, as the\n"
    "filter counts them.  Exit status: 0 all done; 1 a member failed, was\n"
    "refused or matched nothing, or the listing ended before the members did\n"
    "(a header past the end of the file, cut, malformed or after the end\n"
    "marker: the message says where; try salvage); 2 the archive could not\n"
    "be opened, not one row listed, or read, or a usage error.  SIGINT,\n"
    "SIGTERM and SIGHUP end lzhview with that signal, leaving no temporary\n"
    "file.\n";

// The backslash of \\xHH is doubled because a single one would begin a hex escape in the literal.
// --tsv, --json and --utc are tied to this command in ApplyOption, with --json shared with test.
const char kListHelp[] =
    "Usage: lzhview list [--tsv | --json] [-v] [--utc] ARCHIVE [MEMBER...]\n"
    "Lists the members the filter reports (those MEMBER selects, or all), and\n"
    "the directory entries between them, which the filter lists no row for\n"
    "(row '-', their fields from their headers): row number, original size,\n"
    "modification time, originating system and name, then a total line.\n"
    "Directories in a path are shown separated by '/'; names are decoded as\n"
    "--encoding says, undecodable bytes show as \\xHH.  A directory ends in\n"
    "'/' and is marked (directory), a symbolic link (name|target) is shown by\n"
    "its name and marked (link).  The time is a header's UNIX time (levels 2\n"
    "and 3, and Unix extended headers) in local time, else the DOS date-time\n"
    "as stored (YYYY-MM-DD HH:MM:SS).\n"
    "\n"
    "  -v           also each member's method, packed size, ratio, CRC-16,\n"
    "               header level, under OS the header's system byte by name\n"
    "               (the System column stays the filter's), its mode and\n"
    "               owner (uid/gid), and a link as name -> target (from the\n"
    "               headers, read a second time); '-' where a header has none\n"
    "  -q           the table without its heading and total line\n"
    "  --utc        UNIX times in UTC, not local time\n"
    "  --tsv        row<TAB>name<TAB>size<TAB>modified<TAB>system, one member a\n"
    "               line, nothing else (modified: the DOS date-time of the\n"
    "               filter's row); with -v also method, packed, ratio, crc,\n"
    "               level, os\n"
    "  --json       a JSON array of {row, name, name_hex, size, modified,\n"
    "               system, time, type}; row is null for a directory entry;\n"
    "               modified is the filter's DOS date-time, time the one the\n"
    "               table shows (ISO 8601, with the zone for a UNIX time);\n"
    "               type is file, symlink or directory; name_hex is the\n"
    "               name's bytes as the filter delivered them; with -v also\n"
    "               method, packed, ratio, crc, level, os, unix_time, mode,\n"
    "               uid, gid, header_offset, data_offset, link_name and\n"
    "               link_target.  When the archive cannot be listed, the\n"
    "               document is {\"error\": MESSAGE, \"status\": 2, \"members\":\n"
    "               [the rows listed before the failure]}\n"
    "  --raw-names  print names as their bytes (with the archive's backslashes)\n"
    "\n"
    "When the listing fails on a malformed member header, the rows before it\n"
    "are printed and the status is 2.\n";

const char kCatHelp[] =
    "Usage: lzhview cat ARCHIVE [MEMBER...]\n"
    "Writes the selected members' bytes (all members' when none is named) to\n"
    "standard output, one after the other in archive order.  MEMBER is a\n"
    "name as `lzhview list` shows it (or with --raw-names, its bytes), a\n"
    "wildcard pattern or a directory; --row N selects row N.  A member that\n"
    "does not come out whole is named on standard error (its bytes so far\n"
    "are written) and the next one follows; the status is then 1.  -v names\n"
    "each member and its byte count on standard error once it is written.\n";

// The options here come from three groups in ApplyOption: those of commands that write (-C, -f,
// -k), those of commands that select members (--row, --exclude), and those extract alone has (-j,
// -n, --keep-partial).
const char kExtractHelp[] =
    "Usage: lzhview extract ARCHIVE [MEMBER...] [-C DIR] [-f] [-k] [-j] [-n] [--keep-partial] [-v | -q]\n"
    "Writes members (all of them when none is named) to files under DIR,\n"
    "creating the directories their paths name.\n"
    "\n"
    "  -C, --directory DIR  extract under DIR (default: the current directory;\n"
    "                       created with its parents when missing)\n"
    "  -f, --force          replace files that exist\n"
    "  -k, --keep-old       keep files that exist and skip their members\n"
    "  -j, --junk-paths     every file straight into DIR, without its directories\n"
    "                       (a second member of a name follows -f and -k)\n"
    "  -n, --dry-run        say what would be written, write nothing\n"
    "  --exclude PATTERN    leave out the members PATTERN selects (repeatable)\n"
    "  --row N              row N, by its number (repeatable)\n"
    "  --keep-partial       keep what a failed or interrupted member wrote\n"
    "  -v, --verbose        print each file written\n"
    "  -q, --quiet          no progress bar\n"
    "  --raw-names          file names as the archive's bytes, not decoded\n"
    "\n"
    "Paths are the archive's, which is outside input: a leading '/' or drive\n"
    "letter is removed (with a warning) and the path taken below DIR; a path\n"
    "with a '..' component is refused (the member is skipped, status 1);\n"
    "nothing is written outside DIR, also not through a symbolic link that is\n"
    "there already.  A member that fails (damaged, cut short, data that do\n"
    "not match its CRC-16, a method the filter does not read) leaves no file\n"
    "behind unless --keep-partial; an archive that shrinks while it is read\n"
    "stops the extraction (status 2).  SIGINT, SIGTERM and SIGHUP remove the\n"
    "file being written and end lzhview with that signal.  Files, links and\n"
    "directory entries get the header's UNIX time (else its DOS date-time as\n"
    "local time) and its mode under the umask.  A progress bar is shown on\n"
    "standard error when it is a terminal.  A DIR that takes no new entry (no\n"
    "write permission, a read-only file system) is said once, and nothing is\n"
    "tried (status 2).\n";

// Of extract's own options only -C, -f and -k are named, because ApplyOption refuses --row,
// --exclude, -j, -n and --keep-partial for salvage.
const char kSalvageHelp[] =
    "Usage: lzhview salvage ARCHIVE [-C DIR] [-f] [-k] [-v | -q]\n"
    "Extracts every member of a damaged archive that comes out whole, under\n"
    "DIR as extract does.  Where the listing stops (a malformed header or\n"
    "one whose checksum or header CRC is wrong, a header cut short, an end\n"
    "marker with more after it), the archive is searched on for the next\n"
    "header that proves itself (its checksum, its header CRC or, for level 3,\n"
    "sizes in range) and opened again from that header.  A header found whose\n"
    "first member fails is a false start: the search goes on from the byte\n"
    "after it.  The byte ranges passed over and the members recovered are\n"
    "reported.  Status 1 when anything was skipped or a member failed.\n"
    "Nothing is written outside DIR.\n";

const char kTestHelp[] =
    "Usage: lzhview test [--json] [-v | -q] ARCHIVE [MEMBER...]\n"
    "Extracts the members (all of them when none is named) to nowhere and\n"
    "prints one line per member: ok, or why it failed (damaged or cut short,\n"
    "with the bytes that came out; data that do not match its CRC-16; a\n"
    "method the filter does not read), then a summary line.  Status 1 when\n"
    "any member failed.\n"
    "\n"
    "  -v      also each member's method and size\n"
    "  -q      only the members that failed, and no summary\n"
    "  --json  one JSON document: {\"members\": [{row, name, ok, error}],\n"
    "          \"tested\": N, \"failed\": N}; when the archive cannot be\n"
    "          listed, {\"error\": MESSAGE, \"status\": 2, \"members\": []}\n";

// ParseOptions asks this before it knows whether the command has the option, so that the following
// word is taken as the value and not as an operand. The list must hold each option whose value
// ApplyOption uses: one left out would get an empty value unless written as --name=VALUE. -C is
// the only short one, and so the only letter that can end a combined group with a value.
bool NeedsValue(const std::string& arg)
{
    return arg == "--filter" || arg == "-C" || arg == "--directory" || arg == "--encoding" || arg == "--exclude" ||
           arg == "--row";
}

// Compares without regard to case, so "UTF-8" and "utf8" both give Utf8. On false `encoding` keeps
// what it held.
bool EncodingNamed(const std::string& word, NameEncoding& encoding)
{
    const struct {
        const char* name;
        NameEncoding encoding;
    } names[] = {
        {"auto", NameEncoding::Auto},    {"cp932", NameEncoding::Cp932},   {"shift_jis", NameEncoding::Cp932},
        {"utf-8", NameEncoding::Utf8},   {"utf8", NameEncoding::Utf8},     {"latin1", NameEncoding::Latin1},
        {"latin-1", NameEncoding::Latin1}, {"iso-8859-1", NameEncoding::Latin1},
    };
    for (const auto& n : names)
        if (strcasecmp(word.c_str(), n.name) == 0) {
            encoding = n.encoding;
            return true;
        }
    return false;
}

// Gives the long word even if the user typed an lha letter, so that a message can name the help
// page. It is null for None, Help and Version, and a caller must test for that before making a
// string of it.
const char* CommandWord(Command c)
{
    switch (c) {
    case Command::List: return "list";
    case Command::Cat: return "cat";
    case Command::Extract: return "extract";
    case Command::Test: return "test";
    case Command::Salvage: return "salvage";
    default: return nullptr;
    }
}

// An option of `command` (with its value, if it takes one); false with
// `error` when it is not one.
bool ApplyOption(const std::string& name, const std::string& value, Options& o, std::string& error)
{
    // With no command found yet this is None, which makes both groups below false: `lzhview -f
    // extract a.lzh` ends with "unknown option -f", while -q, --filter or --encoding are taken in
    // front of the command too.
    Command c = o.command;
    bool writes = c == Command::Extract || c == Command::Salvage;
    // Salvage is in the first group but not in this one: it accepts a directory to write to, but
    // no choice of members.
    bool selects = c == Command::List || c == Command::Cat || c == Command::Extract || c == Command::Test;
    if (name == "--filter") {
        o.filterPath = value;
    } else if (name == "--plain") {
        // The last of --plain and --sfx wins. OpenAndList uses this choice for an archive loaded
        // by its name; one it opens from an offset within another is opened as Plain whatever is
        // set here.
        o.filterChoice = FilterChoice::Plain;
    } else if (name == "--sfx") {
        o.filterChoice = FilterChoice::Sfx;
    } else if (name == "--raw-names") {
        o.rawNames = true;
    } else if (name == "--encoding") {
        // The choice is only recorded in `o`; reading names goes by what SetNameEncoding was
        // given, which stays Auto until that is called.
        if (!EncodingNamed(value, o.encoding)) {
            error = "no encoding '" + value + "' (auto, cp932, utf-8, latin1)";
            return false;
        }
    } else if (name == "-q" || name == "--quiet") {
        o.quiet = true;
    } else if (name == "-h" || name == "--help") {
        o.help = true;
    } else if (name == "--version") {
        // Replaces a command found earlier, and words after it are then kept as operands, since
        // the command is no longer None.
        o.command = Command::Version;
    } else if ((name == "--tsv" && c == Command::List) ||
               (name == "--json" && (c == Command::List || c == Command::Test))) {
        // The later of --tsv and --json wins. For test only --json gets this far, so its format
        // can never become Tsv here.
        o.format = name == "--tsv" ? ListFormat::Tsv : ListFormat::Json;
    } else if ((name == "-C" || name == "--directory") && writes) {
        o.directory = value;
    } else if ((name == "-f" || name == "--force") && writes) {
        o.force = true;
    } else if ((name == "-k" || name == "--keep-old") && writes) {
        o.keepOld = true;
    } else if (name == "--keep-partial" && c == Command::Extract) {
        o.keepPartial = true;
    } else if ((name == "-j" || name == "--junk-paths") && c == Command::Extract) {
        o.junkPaths = true;
    } else if ((name == "-n" || name == "--dry-run") && c == Command::Extract) {
        o.dryRun = true;
    } else if (name == "--exclude" && selects) {
        // Excludes and rows add up when repeated, in the order given, whereas a repeated -C,
        // --filter or --encoding replaces the earlier value.
        o.excludes.push_back(value);
    } else if (name == "--row" && selects) {
        uint32_t row = 0;
        // The value is checked here so that "--row -1" or "--row 2x" is a usage error and not a
        // selection that matches nothing.
        if (!RowNumber(value, row)) {
            error = "--row takes a row number (rows are counted from 0), not '" + value + "'";
            return false;
        }
        o.rows.push_back(row);
    } else if (name == "--utc" && c == Command::List) {
        o.utc = true;
    } else if (name == "-v" || name == "--verbose") {
        o.verbose = true;
    } else {
        // An option that exists but belongs to another command also ends here: `lzhview list -C
        // out a.lzh` gives "unknown option -C (see lzhview help list)".
        error = "unknown option " + name;
        if (CommandWord(c) != nullptr)
            error += " (see lzhview help " + std::string(CommandWord(c)) + ")";
        return false;
    }
    return true;
}

}  // namespace

// Reads a plain decimal number: no sign, no spaces, leading zeros allowed ("007" is 7). `row`
// means something only when the result is true; for "12a" it is left at 12 and the result is
// false.
bool RowNumber(const std::string& selector, uint32_t& row)
{
    // Nine digits make at most 999999999, which is below 2^32, so the sum below cannot overflow
    // and needs no check of its own.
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

// Finds a command by its whole word or by a single lha letter, with case counting. With `o` the
// letters v and e also set what they mean beyond list and extract; with a null `o` it is a pure
// lookup.
Command CommandNamed(const std::string& word, Options* o)
{
    const struct {
        const char* word;
        Command command;
    } words[] = {
        {"list", Command::List},       {"cat", Command::Cat},   {"extract", Command::Extract},
        {"test", Command::Test},       {"salvage", Command::Salvage}, {"help", Command::Help},
        {"l", Command::List},          {"v", Command::List},    {"x", Command::Extract},
        {"e", Command::Extract},       {"t", Command::Test},    {"p", Command::Cat},
    };
    for (const auto& w : words) {
        if (word != w.word)
            continue;
        if (o != nullptr) {
            // Joined with the old value so that a word other than v or e does not clear a flag
            // that an earlier option set, as in `lzhview -v list a.lzh`.
            o->verbose = o->verbose || word == "v";
            o->junkPaths = o->junkPaths || word == "e";
        }
        return w.command;
    }
    return Command::None;
}

// Reads an lha word, a command letter followed by its modifiers. None has two meanings that the
// caller tells apart by `error`: left empty, the word does not begin with one of the letters and
// may be something else; filled, the letter was right but a modifier was not. For "xvw=out", x
// gives Extract, v sets verbose, and w= takes the rest, so the directory is "out".
Command LhaCommand(const std::string& word, Options& o, std::string& error)
{
    const std::string letter = word.substr(0, 1);
    if (letter.empty() || std::string("lvxetp").find(letter) == std::string::npos)
        return Command::None;
    // The letter goes through CommandNamed with `o` so that v and e bring their flags along. The
    // flags are set before the modifiers are checked, and stay set when one of those is refused.
    Command c = CommandNamed(letter, &o);
    bool extracts = c == Command::Extract;
    for (size_t k = 1; k < word.size(); ++k) {
        char m = word[k];
        if (m == 'q') {
            o.quiet = true;
        } else if (m == 'v') {
            o.verbose = true;
        } else if (extracts && m == 'n') {
            o.dryRun = true;
        } else if (extracts && m == 'f') {
            o.force = true;
        } else if (extracts && m == 'i') {
            // lha's i is this program's -j, so "xi" and "e" come to the same settings.
            o.junkPaths = true;
        } else if (extracts && m == 'w' && word.compare(k, 2, "w=") == 0 && k + 2 < word.size()) {
            // What follows w= is taken whole, so w= has to be the last modifier: in "xw=outf" the
            // directory is "outf" and f is not read as force. A w= with nothing after it falls to
            // the error below.
            o.directory = word.substr(k + 2);   // the rest of the word
            break;
        } else {
            error = "unknown command '" + word + "': lha's " + letter + " takes the modifiers q, v" +
                    (extracts ? ", n, f, i and w=DIR" : "") + ", not '" + word.substr(k) + "'";
            return Command::None;
        }
    }
    return c;
}

// Never null. The texts are static, so the pointer stays good for the whole run and is not to be
// freed.
const char* HelpText(Command command)
{
    switch (command) {
    case Command::List: return kListHelp;
    case Command::Cat: return kCatHelp;
    case Command::Extract: return kExtractHelp;
    case Command::Test: return kTestHelp;
    case Command::Salvage: return kSalvageHelp;
    default: return kOverview;
    }
}

// Expects `error` to be empty on entry, because the checks after LhaCommand take any text in it as
// a failure, and o.command to be None, because otherwise no command word is looked for. Options
// and operands may be mixed after the command.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error)
{
    bool optionsEnd = false;
    // "-v" before the command is --verbose, and also lha's v (list -v)
    // when no command follows.
    bool dashV = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is too short to be an option and becomes an operand, which is how standard
        // input is named. After "--" every word is a command or an operand, so a member whose name
        // begins with a dash can be given.
        bool isOption = !optionsEnd && arg.size() > 1 && arg[0] == '-';
        if (isOption && arg == "--") {
            optionsEnd = true;
            continue;
        }
        // Only the first command counts, so after it "-x" or "-t" is judged as an option. A
        // leading v is left out because "-v" may still turn out to be plain --verbose. "--help"
        // and "-q" pass through unharmed: "-" and "q" are not command letters, so LhaCommand
        // returns None without an error.
        if (isOption && o.command == Command::None && arg[1] != 'v') {
            // lha's command letters after a dash: -x, -xvw=DIR.
            o.command = LhaCommand(arg.substr(1), o, error);
            if (!error.empty())
                return false;
            if (o.command != Command::None)
                continue;
        }
        dashV = dashV || (isOption && o.command == Command::None && arg[1] == 'v');
        if (!isOption) {
            if (o.command == Command::None) {
                // Whole words are tried before lha letters; the other way round "test" would be
                // read as t with an unknown modifier e.
                o.command = CommandNamed(arg, &o);
                if (o.command == Command::None)
                    o.command = LhaCommand(arg, o, error);
                if (!error.empty())
                    return false;
                // In `lzhview -v a.lzh` the word is neither a command nor an lha word, so it is
                // taken as the archive and the command becomes List; verbose was already set when
                // "-v" went through ApplyOption. In `lzhview -v test a.lzh` the command was found
                // above, and this is not reached.
                if (o.command == Command::None && dashV) {
                    o.command = Command::List;
                    o.operands.push_back(arg);
                } else if (o.command == Command::None) {
                    error = "unknown command '" + arg + "' (commands: list, cat, extract, test, salvage, help)";
                    return false;
                }
            } else {
                o.operands.push_back(arg);
            }
            continue;
        }
        std::string name = arg, value;
        size_t eq = arg.find('=');
        // Split at the first '=', so a value may contain more of them: "--exclude=a=b" excludes
        // "a=b". Short options are not split, and "-C=out" names the directory "=out".
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if (arg.size() > 2 && arg[1] != '-') {
            // Short options combined (-fv), the last of them perhaps one
            // that takes a value, from the rest (-fCDIR) or the next word.
            size_t k = 1;
            for (; k < arg.size(); ++k) {
                std::string letter = std::string("-") + arg[k];
                // Everything after a letter that needs a value belongs to that value, so the
                // search stops here. In "-fCout", f is applied by the loop, then `name` becomes
                // "-C" and the value "out"; in "-fC out" the value is the next word.
                if (NeedsValue(letter)) {
                    name = letter;
                    break;
                }
                if (!ApplyOption(letter, "", o, error))
                    return false;
            }
            // All letters were flags and are already applied. Without this `name` would still be
            // the whole group, such as "-fv", and be refused as unknown.
            if (k == arg.size())
                continue;
            if (k + 1 < arg.size()) {
                value = arg.substr(k + 1);
            } else if (i + 1 < argc) {
                // Moving `i` on keeps the value from being read again as an operand. The word is
                // taken whatever it looks like, even if it begins with a dash.
                value = argv[++i];
            } else {
                error = "option " + name + " needs a value";
                return false;
            }
        } else if (NeedsValue(arg)) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        // Reached by long options, by single short ones, and by the value letter that ended a
        // group; the flags before that letter were applied in the loop above.
        if (!ApplyOption(name, value, o, error))
            return false;
    }
    // True says only that each word was understood. The command may still be None when there were
    // no words, and the operands may be empty, as for `lzhview list`; OpenAndList reads
    // operands[0], so its caller has to make sure there is one.
    return true;
}

}  // namespace lzhview
