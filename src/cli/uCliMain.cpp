/*
 * Picks the command named by the first argument and runs it with the rest. help, -h, --help and
 * --version are answered first, browser goes through the function pointer the executable may set,
 * and every other name is looked up in the Commands table. Before a table command runs, a --help
 * among its arguments before "--" prints the usage instead. Commands parse their arguments with
 * ParseCommand and report failures through Fail, which writes to the error stream and hands back
 * an exit status; standard output is flushed after each command.
 */
#include "uCliMain.h"

#include <algorithm>
#include <ostream>

#include "uCliCommands.h"
#include "uCliText.h"
#include "uVersion.h"

namespace {

// One entry of the command table: the name matched exactly against the first argument, and the
// function that receives the remaining arguments.
struct Command {
    std::string_view name;
    int (*run)(CliContext&, CliArgs);
};

// Searched front to back by RunCli, so the first entry with a name wins; browser, help and
// --version are handled before this table and are not in it.
constexpr Command Commands[] = {
    {"domain", CmdDomain}, {"host", CmdHost},     {"create", CmdCreate}, {"show", CmdShow},
    {"check", CmdCheck},   {"lookup", CmdLookup}, {"add", CmdAdd},       {"edit", CmdEdit},
    {"rm", CmdRm},         {"sort", CmdSort},     {"passwd", CmdPasswd}, {"import", CmdImport},
    {"export", CmdExport}, {"merge", CmdMerge},
};

} // namespace

// Stays null unless the executable assigns it; RunCli then answers browser with a message and
// ExitFailure.
CliCommandFunction CliBrowserCommand = nullptr;

// A raw string literal, so it lives for the whole program and the returned pointer stays valid;
// RunCli prints it to standard output for help and to the error stream when no command is given.
const char* CliUsage() {
    return R"(Usage: vorkey-cli COMMAND [ARGUMENTS]

Reads and changes Vorkey data files. The master password is asked for without echo when standard
input is a terminal; otherwise it is the first line of standard input, and a second password (a site
password, a new master password) is the next line. Passwords are never taken from the command line.
Every password a command needs is asked for before the file is read; a command that changes the file
then holds it locked from its read to its save, and refuses to overwrite a file that another program
changed meanwhile.

Commands:
  domain ADDRESS...           print the domain key of each address
  host ADDRESS...             print the host part of each address
  create FILE                 create a new, empty data file (the new password is asked for twice
                              at a terminal, read once from a pipe)
  show FILE [--json] [--show-passwords]
                              print the header and the sites in file order
  check FILE                  check the file and the password; exit status 0 valid, 1 unreadable or
                              wrong password, 2 not a Vorkey data file, 3 damaged
  lookup FILE ADDRESS [--json] [--show-passwords]
                              find the site for a page address: the exact address first, then its
                              domain key; exit status 1 when no site matches
  add FILE --url URL [--id ID] [--description TEXT] [--no-popup] [--replace]
                              add a site (its password is the next line, or asked for); the URL is
                              stored as given, except that a host address without a path
                              (http://www.example.com) becomes its domain key (EXAMPLE.COM), as
                              every load makes it; an existing URL is refused unless --replace
  edit FILE URL [--url NEW] [--id ID] [--description TEXT] [--no-popup | --popup] [--password]
                              change the first site with this URL (--password: read a new one)
  rm FILE URL                 remove the first site with this URL
                              (edit and rm compare URLs as add stores them)
  sort FILE --by url|description
                              sort the sites byte by byte
  passwd FILE                 change the master password: current, new and repeated new password
  import FILE SOURCE [--json]
                              replace the sites of FILE with those of the data file SOURCE, whose
                              header FILE takes too (FILE's master password first, then SOURCE's
                              password); SOURCE is read whole and checked first: a damaged one
                              (exit status 3), a foreign one (2) or a wrong password (1) leaves FILE
                              as it was; addresses are taken as stored
  export FILE TARGET [--overwrite] [--json]
                              write the sites of FILE to the new data file TARGET (mode 0600) under
                              a password of its own (asked twice at a terminal, the next line from a
                              pipe; empty: FILE's master password); TARGET may not be FILE or its
                              backup, an existing TARGET is replaced only with --overwrite, and its
                              folder must exist
  merge FILE SOURCE [--on-duplicate overwrite|keep|rename-suffix=TEXT] [--json]
                              add the sites of SOURCE (read and checked as by import) to FILE, which
                              takes SOURCE's header; a site whose URL FILE holds already is kept out
                              (keep, the default), written over the stored one (overwrite), or added
                              under the URL with TEXT behind it (TEXT2, TEXT3, ... when that is taken;
                              kept out when none fits); reports the sites added, replaced, renamed and
                              kept
  browser detect URL --site STORED_URL [--id ID]
                              start a browser with Vorkey's extension on a fresh temporary profile,
                              open the page and print, as JSON, what the login-form scan finds there
                              for a site table holding STORED_URL
  browser fill URL --site STORED_URL --id ID
                              the same, then fill the ID and the password (the next line, or asked
                              for) and print every input of the page as read back
  browser capture URL --type NAME=VALUE... [--submit]
                              type the values into the named inputs, submit the form of the last one
                              (--submit; else the page leaves by itself) and print the login captured
                              options: --browser PATH (default chromium), --headless,
                              --browser-arg=ARG (repeatable), --extension DIR, --bridge PATH,
                              --timeout SECONDS (default 30), --trace (the browser's events, the
                              address shown and the Fill button as they change, on standard error);
                              exit status 0 success, 1 the page did not open or answer in time, 2 a
                              wrong command line
  help, --help                show this text
  --version                   print the version

Options of the commands that change a file:
  --backup                    (create, add, edit, rm, sort, passwd, import, merge) after saving, copy
                              the file to FILE.bak
  --drop-skipped              (add, edit, rm, sort, passwd, merge, export) change or export the file
                              even though some of its records do not open with the password (those
                              records are lost from the file, or left out of the export)

An option's value is the next argument, or follows "=" (--id=VALUE); a value that starts with "--"
must be given with "=". "--" ends the options.

Texts are UTF-8 and are stored in the code page of $VORKEY_CODEPAGE: 949 when unset, otherwise one of
874, 932, 936, 949, 950, 1250 to 1258 (any other value is refused). URL and description hold at most
2048 bytes, ID and password at most 256. In the output a byte that does not convert is shown as \xNN
and a backslash as \\; control characters are shown as \xNN or \uNNNN. Every change is written
atomically; a read-only file is not changed. Exit status 0 on success; otherwise a message on standard
error and 1 (failure, also a file in use by another program), 2 (not a Vorkey data file), 3 (damaged
file) or 64 (wrong command line).
)";
}

// Every error goes to the error stream behind the program's prefix and is flushed at once, so it
// is not held back in a buffer; answering `code` lets callers write return Fail(...).
int Fail(CliContext& ctx, int code, std::string_view message) {
    ctx.err << "vorkey-cli: " << MessageForTerminal(message) << '\n' << std::flush;
    return code;
}

// Answers false after writing a usage message, leaving the caller to return ExitUsage; on true,
// parsed holds the options and between minPositional and maxPositional positionals. Example: rm
// given only FILE has n = 1 < 2 and gets "rm: too few arguments".
bool ParseCommand(CliContext& ctx, std::string_view command, CliArgs args, std::span<const OptionSpec> options,
                  std::size_t minPositional, std::size_t maxPositional, ParsedArgs& parsed) {
    const std::string name(command);
    std::string error;
    if (!ParseArgs(args, options, parsed, error)) {
        Fail(ctx, ExitUsage, name + ": " + error + " (see vorkey-cli --help)");
        return false;
    }
    const std::size_t n = parsed.positional.size();
    if (n < minPositional || n > maxPositional) {
        Fail(ctx, ExitUsage,
             name + (n < minPositional ? ": too few arguments" : ": too many arguments") + " (see vorkey-cli --help)");
        return false;
    }
    return true;
}

int RunCli(const std::vector<std::string>& args, CliContext& ctx) {
    // With no arguments at all the usage goes to the error stream with ExitUsage, unlike help,
    // which prints it to standard output and succeeds.
    if (args.empty()) {
        ctx.err << CliUsage();
        return ExitUsage;
    }
    const std::string& name = args[0];
    // These names count only as the first argument; as a later argument --help is caught further
    // down, but -h is not.
    if (name == "help" || name == "--help" || name == "-h") {
        ctx.out << CliUsage();
        return ExitOk;
    }
    if (name == "--version") {
        ctx.out << "vorkey-cli " << VorkeyVersion << '\n';
        return ExitOk;
    }
    // browser's arguments are passed on as they are: the --help scan below does not apply to them,
    // and the browser function parses them itself.
    if (name == "browser") {
        const CliArgs rest(args.begin() + 1, args.end());
        if (CliBrowserCommand == nullptr)
            return Fail(ctx, ExitFailure, "browser: this vorkey-cli was built without the browser commands");
        const int status = CliBrowserCommand(ctx, rest);
        // Flushed here so that all of the command's output is written before the status is handed
        // back.
        ctx.out << std::flush;
        return status;
    }
    // A linear search of the fixed table; an unknown name is shown through ArgForDisplay in the
    // message.
    auto command =
        std::find_if(std::begin(Commands), std::end(Commands), [&](const Command& c) { return c.name == name; });
    if (command == std::end(Commands))
        return Fail(ctx, ExitUsage, "unknown command \"" + ArgForDisplay(name) + "\" (see vorkey-cli --help)");

    const CliArgs rest(args.begin() + 1, args.end());
    // --help anywhere before "--" shows the usage instead of running the command.
    const auto optionsEnd = std::find(rest.begin(), rest.end(), "--");
    // Only arguments before the first "--" are scanned: show -- --help runs show with --help as a
    // positional, while show f.pwd --help prints the usage. An option written as --id=--help is
    // one argument and does not match.
    if (std::find(rest.begin(), optionsEnd, "--help") != optionsEnd) {
        ctx.out << CliUsage();
        return ExitOk;
    }
    // The command gets everything after its name, "--" included, and parses it itself.
    const int status = command->run(ctx, rest);
    ctx.out << std::flush;
    return status;
}
