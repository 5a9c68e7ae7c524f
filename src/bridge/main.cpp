// vorkey-bridge: the native-messaging host that the browser starts for our extension. It relays the
// extension's messages to the running program's local socket and the program's messages back (see
// uBridgeWire.h for the wire and uBridgeRelay.h for the relay's rules).
#include "uBridgeRelay.h"
#include "uBridgeWire.h"
#include "uSecretMemory.h"

#include <csignal>
#include <iostream>
#include <string>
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
    if (argc < 2 || !bridge::IsExtensionOrigin(argv[1])) {
        std::cerr << "vorkey-bridge: refused: "
                  << (argc < 2 ? std::string("no caller origin was given")
                               : "the caller \"" + Printable(argv[1]) + "\" is not the Vorkey extension")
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
