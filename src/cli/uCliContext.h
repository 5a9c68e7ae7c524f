// What a vorkey-cli command works with: its streams, whether a person types at a terminal, the code page.
#pragma once

#include <iosfwd>
#include <string_view>

class CodePage;

// Exit statuses. 1 to 3 match the answers of `check`, so every command reports a file the same way.
enum CliExit : int {
    ExitOk = 0,
    ExitFailure = 1, // the file is missing or unreadable, the password is wrong, bad input, a failed write
    ExitForeign = 2, // the file is not a Vorkey data file
    ExitDamaged = 3, // the file is cut short or malformed
    ExitUsage = 64,  // the command line itself is wrong
};

struct CliContext {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // True when standard input is a terminal: secrets are prompted for on `err` and typed without echo.
    bool interactive;
    // The code page of site texts and passwords; arguments are converted to it, output from it.
    const CodePage& codePage;
    // The terminal whose echo is switched off while a secret is typed; -1 for none.
    int terminalFd = -1;
};

// Writes "vorkey-cli: <message>" as one line on the error stream and answers `code`.
int Fail(CliContext& ctx, int code, std::string_view message);
