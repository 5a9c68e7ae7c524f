// vorkey-cli browser detect|fill|capture: the tracker, the page scan and the login capture run against a
// browser that the command starts itself (a fresh temporary profile with Vorkey's extension loaded),
// for diagnosis and for tests. Everything it started is gone when it returns.
#pragma once

#include "uCliCommands.h"

// Exit statuses of the browser commands: 0 success, 1 the page could not be opened or the browser did
// not answer in time, 2 a wrong command line.
int CmdBrowser(CliContext& ctx, CliArgs args);
