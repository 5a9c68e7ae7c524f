// vorkey-bridge: the native-messaging host that the browser starts for our extension. It relays the
// extension's messages to the running program's local socket and the program's messages back (see
// uBridgeWire.h for the wire and uBridgeRelay.h for the relay's rules).
#include "uBridgeRelay.h"
#include "uBridgeWire.h"
#include "uSecretMemory.h"

#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

// The caller's origin as it may be shown on a line of its own: printable ASCII, anything else as "?".
std::string Printable(const char* text) {
    std::string shown;
    for (const char* c = text; *c != '\0' && shown.size() < 200; ++c)
        shown += *c >= 0x20 && *c < 0x7F ? *c : '?';
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    // The messages carry logins: no core file, and no other process reads this one's memory.
    ProtectProcessMemory();
    // A side that went away shows as a failed write, not as the end of the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Only our extension may use the bridge; anyone else is refused before anything is connected.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (!bridge::IsExtensionCaller(arguments)) {
        // Firefox names its caller second, after the manifest's path.
        const char* caller = argc >= 3 && argv[1][0] == '/' ? argv[2] : argc >= 2 ? argv[1] : nullptr;
        std::cerr << "vorkey-bridge: refused: "
                  << (caller == nullptr ? std::string("no caller was given")
                                        : "the caller \"" + Printable(caller) + "\" is not the Vorkey extension")
                  << '\n';
        return 1;
    }

    std::string error;
    const int program = bridge::ConnectToProgram(bridge::BridgeSocketPath(), error);
    if (program < 0) {
        std::cerr << "vorkey-bridge: Vorkey is not running (" << error << ")\n";
        return bridge::SayNotRunning(STDOUT_FILENO) ? 0 : 1;
    }
    return bridge::RelayMessages(STDIN_FILENO, STDOUT_FILENO, program);
}
