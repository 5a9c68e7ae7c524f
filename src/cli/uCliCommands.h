// The commands of vorkey-cli. Each takes the arguments behind its name and answers an exit status.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "uCliArgs.h"
#include "uCliContext.h"

using CliArgs = std::span<const std::string>;

// Parses a command's arguments and checks the number of positional ones (`minPositional` to
// `maxPositional`). On a bad command line writes a message and answers false.
bool ParseCommand(CliContext& ctx, std::string_view command, CliArgs args, std::span<const OptionSpec> options,
                  std::size_t minPositional, std::size_t maxPositional, ParsedArgs& parsed);
inline constexpr std::size_t AnyNumber = std::numeric_limits<std::size_t>::max();

// Addresses: uCliAddressCmds.cpp
int CmdDomain(CliContext& ctx, CliArgs args);
int CmdHost(CliContext& ctx, CliArgs args);

// Whole files: uCliFileCmds.cpp
int CmdCreate(CliContext& ctx, CliArgs args);
int CmdCheck(CliContext& ctx, CliArgs args);
int CmdPasswd(CliContext& ctx, CliArgs args);

// Reading sites: uCliShowCmds.cpp
int CmdShow(CliContext& ctx, CliArgs args);
int CmdLookup(CliContext& ctx, CliArgs args);

// Changing sites: uCliSiteCmds.cpp
int CmdAdd(CliContext& ctx, CliArgs args);
int CmdEdit(CliContext& ctx, CliArgs args);
int CmdRm(CliContext& ctx, CliArgs args);
int CmdSort(CliContext& ctx, CliArgs args);

// Sites from and to other data files: uCliTransferCmds.cpp
int CmdImport(CliContext& ctx, CliArgs args);
int CmdExport(CliContext& ctx, CliArgs args);
int CmdMerge(CliContext& ctx, CliArgs args);
