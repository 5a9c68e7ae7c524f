// The entry of vorkey-cli: chooses the command and runs it.
#pragma once

#include <string>
#include <vector>

#include "uCliContext.h"

// Runs the command line `args` (without the program name) and answers the exit status.
int RunCli(const std::vector<std::string>& args, CliContext& ctx);

// The text of --help.
const char* CliUsage();
