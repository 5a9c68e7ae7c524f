// vorkey: the desktop program. The main window's construction logs a user in; the program runs while
// someone is logged in.
#include "uMain.h"
#include "uProgramEntry.h"

#include <memory>

int main(int argc, char** argv) {
    return RunProgram(argc, argv, [](LoginState& state) -> std::unique_ptr<QWidget> {
        return std::make_unique<TFVorkey>(state);
    });
}
