// Parsing of a command's arguments: options with or without a value, and positional arguments.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct OptionSpec {
    std::string_view name; // with the leading "--"
    bool takesValue;
};

class ParsedArgs {
public:
    std::vector<std::string> positional;

    bool Has(std::string_view option) const { return options_.contains(std::string(option)); }
    // The value of an option that takes one; nullopt when it was not given.
    std::optional<std::string> Value(std::string_view option) const;

private:
    friend bool ParseArgs(std::span<const std::string>, std::span<const OptionSpec>, ParsedArgs&, std::string&);
    std::map<std::string, std::string> options_;
};

// Parses the arguments behind the command name. Options are "--name", "--name VALUE" or "--name=VALUE";
// "--" ends the options. A value that starts with "--" must be given with "=": as the next argument
// it is taken for a forgotten value. An unknown option, a missing value or an option given twice
// answers false with `error` set.
bool ParseArgs(std::span<const std::string> args, std::span<const OptionSpec> options, ParsedArgs& parsed,
               std::string& error);
