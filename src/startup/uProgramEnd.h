// Ending the program on request. A request does not stop the current handler: it closes every open
// modal dialog and message box (as if cancelled), keeps new ones from opening (a message asked for
// afterwards answers at once with its dismissal: OK, or No for a question), and quits the
// application's main event loop (RunMainLoop) or keeps it from starting, so that the main window is
// destroyed in the ordinary way and saves its settings.
#pragma once

class QDialog;

// Asks the program to end. Safe to call more than once and before the event loop runs.
void RequestProgramEnd();
// True once the end has been requested.
bool ProgramEndRequested();
// Forgets a request (tests).
void ResetProgramEnd();

// Runs the application's main event loop (QApplication::exec) unless the end was requested before;
// a request while it runs quits it. Answers the loop's exit code, 0 when it did not run.
int RunMainLoop();

// Runs the dialog modally and answers its result; once the end has been requested the dialog is not
// shown and the answer is QDialog::Rejected at once.
int ExecModal(QDialog& dialog);
