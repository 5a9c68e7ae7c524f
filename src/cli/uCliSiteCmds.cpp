// add, edit, rm and sort: commands that change the sites of a data file.
#include "uCliCommands.h"
#include "uCliDataFile.h"
#include "uCliSecret.h"
#include "uCliText.h"
#include "uDataOperation.h"

namespace {

// The text of an option converted to the code page; empty when the option was not given. nullopt (with
// a message written) when the text is refused.
std::optional<std::string> OptionText(CliContext& ctx, const ParsedArgs& parsed, std::string_view option,
                                      std::size_t maxBytes) {
    // An absent option yields an empty string, not nullopt, so callers use parsed.Has to tell "not
    // given" from "given empty"; only a refused conversion gives nullopt.
    std::optional<std::string> value = parsed.Value(option);
    if (!value)
        return std::string();
    return ToCodePage(ctx, option, *value, maxBytes);
}

// The --url option as the file will hold it: a host address without a path becomes its domain key, as
// every load of the file makes it, so the site is found again by the URL it was added with.
std::optional<std::string> UrlOption(CliContext& ctx, const ParsedArgs& parsed) {
    // Called only when --url was given: an absent option comes back empty and would be refused
    // below as an empty --url.
    std::optional<std::string> url = OptionText(ctx, parsed, "--url", RecSite::UrlSize);
    if (url && url->empty()) {
        Fail(ctx, ExitFailure, "--url is empty");
        return std::nullopt;
    }
    if (url)
        url = NormalisedUrl(*url);
    return url;
}

// The URL that names a site (edit, rm), compared as a load leaves stored addresses.
std::optional<std::string> UrlArgument(CliContext& ctx, std::string_view text) {
    // No length limit: this URL is only searched for, never stored. It gets the same normalisation
    // as --url so edit and rm find a site by the address add was given.
    std::optional<std::string> url = ToCodePage(ctx, "URL", text, 0);
    if (url)
        url = NormalisedUrl(*url);
    return url;
}

std::optional<std::string> ReadSitePassword(CliContext& ctx) {
    // The site password may hold at most RecSite::PwdSize bytes once converted to the code page.
    return ReadSecret(ctx, "Site password: ", "the site password", RecSite::PwdSize);
}

int Finish(CliContext& ctx, OpenedFile& file, const ParsedArgs& parsed) {
    // The only place the site commands write the file; a command that returns before it leaves the
    // file unchanged.
    return SaveDataFile(ctx, file, parsed.Has("--backup"));
}

} // namespace

int CmdAdd(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {{"--url", true},          {"--id", true},       {"--description", true},
                                             {"--no-popup", false},    {"--replace", false}, {"--backup", false},
                                             {"--drop-skipped", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "add", args, options, 1, 1, parsed))
        return ExitUsage;
    if (!parsed.Has("--url"))
        return Fail(ctx, ExitUsage, "add: --url is required (see vorkey-cli --help)");
    // Every option text is converted and checked before any password is read, so a bad option
    // costs no prompt.
    const std::optional<std::string> url = UrlOption(ctx, parsed);
    if (!url)
        return ExitFailure;
    const std::optional<std::string> id = OptionText(ctx, parsed, "--id", RecSite::IdSize);
    if (!id)
        return ExitFailure;
    const std::optional<std::string> description = OptionText(ctx, parsed, "--description", RecSite::DescriptionSize);
    if (!description)
        return ExitFailure;

    const std::string& path = parsed.positional[0];
    // The master password, then the site password: both are read before the file is opened and
    // locked. ReadMasterPasswordOf refuses a missing file before prompting.
    std::optional<std::string> master = ReadMasterPasswordOf(ctx, path);
    const SecretWipe wipeMaster(master);
    if (!master)
        return ExitFailure;
    std::optional<std::string> password = ReadSitePassword(ctx);
    const SecretWipe wipePassword(password);
    if (!password)
        return ExitFailure;

    OpenedFile file;
    if (int rc = OpenDataFileForChange(ctx, path, *master, parsed.Has("--drop-skipped"), file); rc != ExitOk)
        return rc;
    // FindSite compares against URLs as stored, which is why url was normalised; without --replace
    // an existing URL ends the command before any change.
    const int existing = TDataOperation(file.state).FindSite(*url);
    if (existing >= 0 && !parsed.Has("--replace"))
        return Fail(ctx, ExitFailure,
                    "a site with this URL already exists (index " + std::to_string(existing) +
                        "); nothing was changed (--replace replaces it)");

    // An absent --id or --description leaves that field empty. Replace keeps the old site's
    // position in the table; Append puts the new site at the end.
    std::unique_ptr<RecSite> site = NewSite();
    site->setUrl(*url);
    site->setId(*id);
    site->setPwd(*password);
    site->setDescription(*description);
    site->NoPopup = parsed.Has("--no-popup") ? 1 : 0;
    if (existing >= 0)
        file.sites().Replace(existing, std::move(site));
    else
        file.sites().Append(std::move(site));
    return Finish(ctx, file, parsed);
}

int CmdEdit(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {{"--url", true},       {"--id", true},           {"--description", true},
                                             {"--no-popup", false}, {"--popup", false},       {"--password", false},
                                             {"--backup", false},   {"--drop-skipped", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "edit", args, options, 2, 2, parsed))
        return ExitUsage;
    // Both refusals come before any text is converted or any password read.
    if (parsed.Has("--no-popup") && parsed.Has("--popup"))
        return Fail(ctx, ExitUsage, "edit: --no-popup and --popup exclude each other");
    if (!parsed.Has("--url") && !parsed.Has("--id") && !parsed.Has("--description") && !parsed.Has("--no-popup") &&
        !parsed.Has("--popup") && !parsed.Has("--password"))
        return Fail(ctx, ExitUsage,
                    "edit: nothing to change; give --url, --id, --description, --no-popup, --popup or --password");
    const std::optional<std::string> url = UrlArgument(ctx, parsed.positional[1]);
    if (!url)
        return ExitFailure;
    // Without --url the new URL equals the old, so the clash check below passes for it.
    const std::optional<std::string> newUrl = parsed.Has("--url") ? UrlOption(ctx, parsed) : url;
    if (!newUrl)
        return ExitFailure;
    const std::optional<std::string> id = OptionText(ctx, parsed, "--id", RecSite::IdSize);
    // description is converted only when id succeeded, so at most one conversion message is
    // written.
    const std::optional<std::string> description =
        id ? OptionText(ctx, parsed, "--description", RecSite::DescriptionSize) : std::nullopt;
    if (!id || !description)
        return ExitFailure;

    const std::string& path = parsed.positional[0];
    std::optional<std::string> master = ReadMasterPasswordOf(ctx, path);
    const SecretWipe wipeMaster(master);
    if (!master)
        return ExitFailure;
    std::optional<std::string> password;
    // The guard is set up before the password is read, so whatever ReadSitePassword stores is
    // wiped on every return.
    const SecretWipe wipePassword(password);
    if (parsed.Has("--password")) {
        password = ReadSitePassword(ctx);
        if (!password)
            return ExitFailure;
    }

    OpenedFile file;
    if (int rc = OpenDataFileForChange(ctx, path, *master, parsed.Has("--drop-skipped"), file); rc != ExitOk)
        return rc;
    const TDataOperation data(file.state);
    // The first site with this URL is edited. A new URL held by another site is refused; one held
    // by this same site passes, as when only --id changes.
    const int index = data.FindSite(*url);
    if (index < 0)
        return Fail(ctx, ExitFailure, "no site has the URL " + ForDisplay(ctx, *url));
    if (const int other = data.FindSite(*newUrl); other >= 0 && other != index)
        return Fail(ctx, ExitFailure,
                    "another site already has the URL " + ForDisplay(ctx, *newUrl) + " (index " +
                        std::to_string(other) + "); nothing was changed");

    // A reference into the table: changes go straight into file.state and are saved by Finish.
    // Only fields whose option was given are set.
    RecSite& site = file.sites().At(index);
    if (parsed.Has("--url"))
        site.setUrl(*newUrl);
    if (parsed.Has("--id"))
        site.setId(*id);
    if (parsed.Has("--description"))
        site.setDescription(*description);
    if (parsed.Has("--no-popup") || parsed.Has("--popup"))
        site.NoPopup = parsed.Has("--no-popup") ? 1 : 0;
    if (password)
        site.setPwd(*password);
    return Finish(ctx, file, parsed);
}

int CmdRm(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {{"--backup", false}, {"--drop-skipped", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "rm", args, options, 2, 2, parsed))
        return ExitUsage;
    const std::optional<std::string> url = UrlArgument(ctx, parsed.positional[1]);
    if (!url)
        return ExitFailure;
    const std::string& path = parsed.positional[0];
    std::optional<std::string> master = ReadMasterPasswordOf(ctx, path);
    const SecretWipe wipeMaster(master);
    if (!master)
        return ExitFailure;
    OpenedFile file;
    if (int rc = OpenDataFileForChange(ctx, path, *master, parsed.Has("--drop-skipped"), file); rc != ExitOk)
        return rc;
    // Only the first site FindSite finds with this URL is removed.
    const int index = TDataOperation(file.state).FindSite(*url);
    if (index < 0)
        return Fail(ctx, ExitFailure, "no site has the URL " + ForDisplay(ctx, *url));
    file.sites().Delete(index);
    return Finish(ctx, file, parsed);
}

int CmdSort(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {{"--by", true}, {"--backup", false}, {"--drop-skipped", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "sort", args, options, 1, 1, parsed))
        return ExitUsage;
    const std::optional<std::string> by = parsed.Value("--by");
    // An absent or unknown --by is a usage error, caught before the password is asked for.
    if (!by || (*by != "url" && *by != "description"))
        return Fail(ctx, ExitUsage, "sort: give --by url or --by description");
    const std::string& path = parsed.positional[0];
    std::optional<std::string> master = ReadMasterPasswordOf(ctx, path);
    const SecretWipe wipeMaster(master);
    if (!master)
        return ExitFailure;
    OpenedFile file;
    if (int rc = OpenDataFileForChange(ctx, path, *master, parsed.Has("--drop-skipped"), file); rc != ExitOk)
        return rc;
    // true sorts by URL, false by description.
    SortSites(file.sites(), *by == "url");
    return Finish(ctx, file, parsed);
}
