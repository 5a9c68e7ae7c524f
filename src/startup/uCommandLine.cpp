/*
 * Answers --help and --version by scanning the arguments once, in order. The usage text lists the
 * options and the environment variables that the program and its bridge read.
 */
#include "uCommandLine.h"

#include "uVersion.h"

#include <cstring>

std::string ProgramUsage() {
    return R"(Usage: vorkey [OPTION]

Vorkey keeps your web-site logins. It starts in the system tray, logs a user in (a new one on the first
start) and follows the page of your browser through Vorkey's browser extension. Only one copy runs per
user: starting it again brings the running one forward.

Options:
  --help                  show this text and end
  --version               print the version and end
  Qt's own options (for example -platform NAME, -display DISPLAY) are accepted as well.

Environment:
  VORKEY_HOME             the program home (settings file, data files, language files, banner
                          pictures, help page, the browser extension's folder); default
                          $XDG_DATA_HOME/vorkey
  VORKEY_CODEPAGE         the code page of site texts, language texts and settings: 949 when unset,
                          otherwise one of 874, 932, 936, 949, 950, 1250 to 1258 (any other value is
                          refused)
  VORKEY_BROWSER_MODEL    a JSON file describing in-memory browser windows to follow instead of your
                          browser (for trying the program and for demonstrations)
  VORKEY_BRIDGE_SOCKET    (read by vorkey-bridge) the socket the bridge connects to instead of the
                          program's own
  XDG_DATA_HOME           default ~/.local/share; holds the program home
  XDG_CONFIG_HOME         default ~/.config; holds vorkey/registry (the settings that the Windows
                          program kept in the registry), the autostart entry and the browsers'
                          native-messaging host manifests
  XDG_RUNTIME_DIR         the folder of the single-instance lock and the bridge's socket (app/vorkey);
                          default /tmp/vorkey-<uid>
  HOME                    the base of the defaults above
)";
}

bool AnswerInfoOption(int argc, const char* const* argv, std::ostream& out, int& status) {
    // argv[0] is the program name and is skipped; a null entry also ends the scan, in case argv is
    // shorter than argc claims.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        // Arguments after -- are operands, so an option among them is never answered.
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        // -h is accepted as a short form of --help.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            out << ProgramUsage();
        } else if (std::strcmp(argv[i], "--version") == 0) {
            out << "vorkey " << VorkeyVersion << '\n';
        } else {
            // Any other argument, Qt's own options included, is passed over and the scan goes on.
            continue;
        }
        // The stream is flushed so the answer is written out before the caller goes on.
        out.flush();
        status = 0;
        return true;
    }
    // No info option was found: nothing was written and status is untouched.
    return false;
}
