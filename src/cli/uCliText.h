// Conversion between the UTF-8 of the command line and the code-page bytes of the data file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "uCliContext.h"

// Converts a UTF-8 text given as `what` (an option name or "the password") to code-page bytes. Refuses,
// with a message naming `what`, text that is not UTF-8, a character the code page cannot hold, a zero
// byte, and more than `maxBytes` code-page bytes (0: no limit).
std::optional<std::string> ToCodePage(CliContext& ctx, std::string_view what, std::string_view utf8,
                                      std::size_t maxBytes);

// Code-page bytes as UTF-8 for JSON output: bytes that do not convert are shown as \xNN.
std::string ToUtf8Text(const CliContext& ctx, std::string_view bytes);

// Code-page bytes as UTF-8 for a terminal: like ToUtf8Text, and control characters are shown as \xNN
// too, so a site text cannot move the cursor or change the terminal's settings.
std::string ForDisplay(const CliContext& ctx, std::string_view bytes);
