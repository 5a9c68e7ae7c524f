// The rules of message texts on their own, without a language file or widgets: "|" as a line break,
// and "%s" and "%d" placeholders filled with arguments. Texts are code-page bytes of CodePage::Current();
// the second byte of a double-byte character is never read as "|" or "%".
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

using MsgArg = std::variant<std::string, int>;

// The text with each "|" turned into CR LF.
std::string BreakMessageLines(std::string_view text);

// The text used as a format: each "%s" takes the next argument if it is a text, each "%d" the next if
// it is an integer, "%%" is "%". A placeholder whose argument is missing or of the other type stays as
// written (the argument is still used up); any other "%" directive stays as written and takes no
// argument.
std::string FormatMessageText(std::string_view format, const std::vector<MsgArg>& args);
