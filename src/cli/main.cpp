// vorkey-cli: reads and changes Vorkey data files from the command line.
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "uCliMain.h"
#ifdef VORKEY_CLI_BROWSER
#include "uCliBrowserCmd.h"
#endif
#include "uCliSecret.h"
#include "uCodePage.h"
#include "uSecretMemory.h"

int main(int argc, char** argv) {
    // First of all: the passwords and sites this program reads go into no core file and cannot be
    // read from its memory by other processes.
    ProtectProcessMemory();
    UseWipeableInputBuffer();
    // Texts typed in the wrong code page would be stored as other bytes: a setting that names no
    // offered code page is refused, not replaced.
    if (const std::string problem = CodePage::EnvironmentProblem(); !problem.empty()) {
        std::cerr << "vorkey-cli: " << problem << '\n';
        return ExitFailure;
    }
#ifdef VORKEY_CLI_BROWSER
    CliBrowserCommand = CmdBrowser;
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool interactive = isatty(STDIN_FILENO) != 0;
    CliContext ctx{std::cin, std::cout, std::cerr, interactive, CodePage::Current(), interactive ? STDIN_FILENO : -1};
    const int status = RunCli(args, ctx);
    WipeInputBuffer();
    std::cout.flush();
    if (!std::cout) { // output that could not be written is a failure
        std::cerr << "vorkey-cli: the output could not be written\n";
        return status == 0 ? 1 : status;
    }
    return status;
}
