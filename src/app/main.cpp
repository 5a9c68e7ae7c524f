// vorkey: the desktop program. The main window's construction logs a user in; the program runs while
// someone is logged in.
#include "uMain.h"
#include "uProgramEntry.h"
#include "uSecretMemory.h"

#include <memory>

int main(int argc, char** argv) {
    // First of all: the master password and the sites go into no core file and cannot be read from
    // the program's memory by other processes.
    ProtectProcessMemory();
    return RunProgram(argc, argv, [](LoginState& state) -> std::unique_ptr<QWidget> {
        return std::make_unique<TFVorkey>(state);
    });
}
