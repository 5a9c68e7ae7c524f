// domain and host: the domain key or the host of each address, one per line.
#include <ostream>
#include <string>

#include "uCliCommands.h"
#include "uCliText.h"
#include "uDomain.h"

namespace {

template <typename Transform>
int PrintEach(CliContext& ctx, std::string_view command, CliArgs args, Transform transform) {
    ParsedArgs parsed;
    if (!ParseCommand(ctx, command, args, {}, 1, AnyNumber, parsed))
        return ExitUsage;
    // Convert every address first, so a refused one prints nothing at all.
    std::vector<std::string> addresses;
    for (const std::string& arg : parsed.positional) {
        std::optional<std::string> address = ToCodePage(ctx, "the address \"" + ArgForDisplay(arg) + "\"", arg, 0);
        if (!address)
            return ExitFailure;
        addresses.push_back(std::move(*address));
    }
    for (const std::string& address : addresses)
        ctx.out << ForDisplay(ctx, transform(address)) << '\n';
    return ExitOk;
}

} // namespace

int CmdDomain(CliContext& ctx, CliArgs args) {
    return PrintEach(ctx, "domain", args, [](const std::string& a) { return ExtractDomain(a); });
}

int CmdHost(CliContext& ctx, CliArgs args) {
    return PrintEach(ctx, "host", args, [](const std::string& a) { return ExtractHost(a); });
}
