// show and lookup: printing a data file's header and sites, as text or as JSON.
#include <ostream>

#include "uCliCommands.h"
#include "uCliDataFile.h"
#include "uCliJson.h"
#include "uCliText.h"
#include "uDataOperation.h"

namespace {

// Prints one site as an indented block headed by its index, its position in the site table counted
// from 0; the password line appears only when asked for.
void PrintSiteText(CliContext& ctx, int index, const RecSite& site, bool showPassword) {
    ctx.out << '[' << index << "] " << ForDisplay(ctx, site.url()) << '\n';
    ctx.out << "    ID: " << ForDisplay(ctx, site.id()) << '\n';
    ctx.out << "    Description: " << ForDisplay(ctx, site.description()) << '\n';
    ctx.out << "    No pop-up: " << (site.NoPopup != 0 ? "yes" : "no") << '\n';
    if (showPassword)
        ctx.out << "    Password: " << ForDisplay(ctx, site.pwd()) << '\n';
}

// Builds the site as a one-line JSON object; each text is turned from the code page into UTF-8 by
// ToUtf8Text and then quoted by JsonString.
std::string SiteJson(const CliContext& ctx, const RecSite& site, bool showPassword) {
    std::string json = "{\"url\": " + JsonString(ToUtf8Text(ctx, site.url())) +
                       ", \"id\": " + JsonString(ToUtf8Text(ctx, site.id())) +
                       ", \"description\": " + JsonString(ToUtf8Text(ctx, site.description())) +
                       ", \"noPopup\": " + (site.NoPopup != 0 ? "true" : "false");
    if (showPassword)
        json += ", \"password\": " + JsonString(ToUtf8Text(ctx, site.pwd()));
    return json + "}";
}

// The header fields are written as read: count is RecordCount from the header, not the number of
// sites decoded, and skipped follows the sites.
void PrintFileJson(CliContext& ctx, const OpenedFile& file, bool showPasswords) {
    const RecFileHeader& h = file.header();
    ctx.out << "{\n";
    ctx.out << "  \"signature\": " << JsonString(ToUtf8Text(ctx, FieldText(h.Signature, sizeof h.Signature))) << ",\n";
    ctx.out << "  \"mark\": " << h.HeaderMark << ",\n";
    ctx.out << "  \"level\": " << h.HeaderLevel << ",\n";
    ctx.out << "  \"count\": " << h.RecordCount << ",\n";
    ctx.out << "  \"sites\": [";
    // A comma comes before each site after the first, so the array has no trailing comma: two
    // sites give "[", each object on its own line, then "],".
    for (int i = 0; i < file.sites().Count(); ++i)
        ctx.out << (i == 0 ? "\n    " : ",\n    ") << SiteJson(ctx, file.sites().At(i), showPasswords);
    // An empty table gives "sites": [], on one line; a filled one closes on a line of its own.
    ctx.out << (file.sites().Empty() ? "],\n" : "\n  ],\n");
    ctx.out << "  \"skipped\": " << file.skipped << "\n";
    ctx.out << "}\n";
}

void PrintFileText(CliContext& ctx, const OpenedFile& file, bool showPasswords) {
    const RecFileHeader& h = file.header();
    ctx.out << "Signature: " << ForDisplay(ctx, FieldText(h.Signature, sizeof h.Signature)) << '\n';
    ctx.out << "Mark: " << h.HeaderMark << '\n';
    ctx.out << "Level: " << h.HeaderLevel << '\n';
    ctx.out << "Count: " << h.RecordCount << '\n';
    ctx.out << "Skipped: " << file.skipped << '\n';
    // Sites are separated by blank lines and numbered from 0 in file order.
    for (int i = 0; i < file.sites().Count(); ++i) {
        ctx.out << '\n';
        PrintSiteText(ctx, i, file.sites().At(i), showPasswords);
    }
}

} // namespace

int CmdShow(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {{"--json", false}, {"--show-passwords", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "show", args, options, 1, 1, parsed))
        return ExitUsage;
    OpenedFile file;
    if (int rc = OpenDataFile(ctx, parsed.positional[0], file); rc != ExitOk)
        return rc;
    if (parsed.Has("--json"))
        PrintFileJson(ctx, file, parsed.Has("--show-passwords"));
    else
        PrintFileText(ctx, file, parsed.Has("--show-passwords"));
    return ExitOk;
}

int CmdLookup(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {{"--json", false}, {"--show-passwords", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "lookup", args, options, 2, 2, parsed))
        return ExitUsage;
    // The address is converted before the password is asked for, so a refused address fails
    // without a prompt.
    std::optional<std::string> address = ToCodePage(ctx, "ADDRESS", parsed.positional[1], 0);
    if (!address)
        return ExitFailure;
    OpenedFile file;
    if (int rc = OpenDataFile(ctx, parsed.positional[0], file); rc != ExitOk)
        return rc;

    const TDataOperation data(file.state);
    // FindPage tries the exact address first, then its domain key; a negative index means no site
    // matched, and lookup exits with ExitFailure.
    const int index = data.FindPage(*address);
    if (index < 0)
        return Fail(ctx, ExitFailure, "no site matches " + ForDisplay(ctx, *address));
    // The match is exact only when FindSite finds the address itself at the same index; otherwise
    // the site was found through the domain key, which the text shows as the site's stored URL.
    const bool exact = data.FindSite(*address) == index;
    const RecSite& site = file.sites().At(index);
    const bool showPassword = parsed.Has("--show-passwords");
    if (parsed.Has("--json")) {
        ctx.out << "{\"index\": " << index << ", \"match\": " << (exact ? "\"address\"" : "\"domain\"")
                << ", \"site\": " << SiteJson(ctx, site, showPassword) << "}\n";
    } else {
        ctx.out << "Match: " << (exact ? "the address" : "the domain key " + ForDisplay(ctx, site.url())) << '\n';
        PrintSiteText(ctx, index, site, showPassword);
    }
    return ExitOk;
}
