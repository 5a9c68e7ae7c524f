/*
 * Splits a command's arguments into positional ones and named options checked against a table of
 * OptionSpec. ParseArgs fills a ParsedArgs, and Has and Value read it afterwards. On any error it
 * stops at once, answers false and sets the error text.
 */
#include "uCliArgs.h"

#include <algorithm>

#include "uCliText.h"

// A flag that was given is stored with an empty value, so here it answers an empty string, not
// nullopt.
std::optional<std::string> ParsedArgs::Value(std::string_view option) const {
    auto it = options_.find(std::string(option));
    if (it == options_.end())
        return std::nullopt;
    return it->second;
}

bool ParseArgs(std::span<const std::string> args, std::span<const OptionSpec> options, ParsedArgs& parsed,
               std::string& error) {
    // Start from an empty result, so nothing from an earlier parse survives into this one.
    parsed = ParsedArgs();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A single "-", an empty word or a word not starting with '-' is positional. A single-dash
        // word such as "-v" is looked up as an option name.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The name is everything before the first '='. For "--id=a=b" the name is "--id" and the
        // value is "a=b"; with no '=' the whole word is the name.
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        auto option = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.name == name; });
        if (option == options.end()) {
            error = "unknown option " + ArgForDisplay(name);
            return false;
        }
        // A second "--id" fails even when it repeats the same value.
        if (parsed.options_.contains(name)) {
            error = name + " is given more than once";
            return false;
        }
        std::string value;
        if (option->takesValue) {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size() && args[i + 1].starts_with("--")) {
                // Most likely the value was forgotten; "--id=--x" gives such a value on purpose.
                error = name + " needs a value, not \"" + ArgForDisplay(args[i + 1]) + "\" (write " + name +
                        "=VALUE for a value that starts with \"--\")";
                return false;
            } else if (i + 1 < args.size()) {
                // The increment consumes the value, so the loop does not see it again as
                // positional. A single-dash word such as "-5" is taken as a value here.
                value = args[++i];
            } else {
                error = name + " needs a value";
                return false;
            }
        } else if (eq != std::string::npos) {
            error = name + " takes no value";
            return false;
        }
        // Flags go in with an empty value, so that Has finds them.
        parsed.options_.emplace(name, std::move(value));
    }
    return true;
}
