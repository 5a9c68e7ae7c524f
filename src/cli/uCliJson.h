// JSON string literals for machine-readable output.
#pragma once

#include <string>
#include <string_view>

// The text as a quoted JSON string. Quotes, backslashes and control characters are escaped; a byte that
// is not part of a well-formed UTF-8 sequence is written as the text \xNN, so the result is always
// valid JSON.
std::string JsonString(std::string_view utf8);
