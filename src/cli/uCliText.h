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

// Code-page bytes as UTF-8 for JSON output: bytes that do not convert are shown as \xNN and a
// backslash as \\, so the text reads back to exactly the bytes.
std::string ToUtf8Text(const CliContext& ctx, std::string_view bytes);

// Code-page bytes as UTF-8 for a terminal: like ToUtf8Text, and control characters are shown as \xNN
// (\uNNNN for U+0080 to U+009F) too, so a site text cannot move the cursor or change the terminal's
// settings.
std::string ForDisplay(const CliContext& ctx, std::string_view bytes);

// A text from the command line (an address, a path, an option) for a message, in the same escapes as
// ForDisplay: a backslash as \\, a byte that is not part of well-formed UTF-8 as \xNN, control
// characters as \xNN or \uNNNN.
std::string ArgForDisplay(std::string_view text);

// A message for the terminal: control characters and bytes that are not part of well-formed UTF-8 are
// escaped as in ArgForDisplay; a backslash stays, so texts that are already escaped pass unchanged.
std::string MessageForTerminal(std::string_view text);

// Length of the well-formed UTF-8 sequence at `pos`, or 0 when the bytes there do not form one
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t WellFormedUtf8Length(std::string_view s, std::size_t pos);
