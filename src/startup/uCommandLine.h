// The desktop program's own command-line options: --help and --version. They are answered before
// anything else (no display, no program home, no settings are touched), so they work anywhere, also
// for a program that is not installed yet. Every other argument is left to Qt (-platform, -display, ...)
// and otherwise ignored, as before.
#pragma once

#include <ostream>
#include <string>

// The text of --help: usage, the options, and every environment variable the program and its bridge
// read.
std::string ProgramUsage();

// When the arguments ask for --help or --version (the first of them wins, "--" ends the options),
// writes the answer to `out`, sets `status` to 0 and returns true; otherwise returns false and writes
// nothing.
bool AnswerInfoOption(int argc, const char* const* argv, std::ostream& out, int& status);
