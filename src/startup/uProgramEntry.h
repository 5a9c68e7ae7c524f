// The program's entry: one copy per user, the main window whose creation logs a user in, the event
// loop only when someone is logged in, and a clean end on SIGTERM, SIGINT, SIGHUP and the session's end.
#pragma once

#include "uGlobal.h"

#include <QWidget>

#include <functional>
#include <memory>

// Creates the main window; its construction runs the start-up sequence with the given login state.
using MainWindowFactory = std::function<std::unique_ptr<QWidget>(LoginState& state)>;

// What a second start does in the running copy: with someone logged in, show the main window; then
// bring the program to the front (its open modal dialog when there is one, else the main window).
void ActivateRunningCopy(QWidget* mainWindow, const LoginState& state);

// Runs the program: --help and --version are answered on standard output (AnswerInfoOption) before
// anything else; a $VORKEY_CODEPAGE that names no offered code page is refused on standard error
// (answer 1) before anything else; then a QApplication named "Vorkey" (which does not quit when its last window closes:
// the main window ends the program with RequestProgramEnd()), the program home laid out, the shipped
// resources registered, the single-instance rule (a second copy activates the first and answers 0),
// the main window created, and the event loop run when someone is logged in and the end was not
// requested meanwhile. The main window is destroyed before the answer is returned. `onActivated`
// replaces ActivateRunningCopy for a second start.
int RunProgram(int argc, char** argv, const MainWindowFactory& createMainWindow,
               std::function<void(QWidget* mainWindow, const LoginState& state)> onActivated = {});

// Turns SIGTERM, SIGINT and SIGHUP into RequestProgramEnd() on the event loop (a self-pipe watched by
// a socket notifier). Needs a QCoreApplication; installed once per process.
bool InstallTerminationSignals();
