// The entry of vorkey-cli: chooses the command and runs it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "uCliContext.h"

// Runs the command line `args` (without the program name) and answers the exit status.
int RunCli(const std::vector<std::string>& args, CliContext& ctx);

// The browser commands, which need Qt and a browser: set by the executable when it is built with them
// (uCliBrowserCmd.h); without them "browser" says so.
using CliCommandFunction = int (*)(CliContext&, std::span<const std::string>);
extern CliCommandFunction CliBrowserCommand;

// The text of --help.
const char* CliUsage();
