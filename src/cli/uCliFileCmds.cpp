// create, check and passwd: commands on a data file as a whole.
#include <ostream>
#include <sys/stat.h>

#include "uCliCommands.h"
#include "uCliDataFile.h"
#include "uCliSecret.h"
#include "uCliText.h"
#include "uDataOperation.h"
#include "uSecretMemory.h"

namespace {

// Asks for a new master password, and for it again at a terminal or when `alwaysRepeat` is set (then
// the repetition is the next input line). Refuses an empty password and two that differ.
std::optional<std::string> ReadNewPassword(CliContext& ctx, std::string_view prompt, std::string_view repeatPrompt,
                                           bool alwaysRepeat) {
    std::optional<std::string> password = ReadSecret(ctx, prompt, "the new master password");
    if (!password)
        return std::nullopt;
    // From a pipe, create reads the new password once; passwd sets alwaysRepeat, so its repetition
    // is then the next input line.
    if (ctx.interactive || alwaysRepeat) {
        std::optional<std::string> repeated = ReadSecret(ctx, repeatPrompt, "the repeated new master password");
        const SecretWipe wipeRepeated(repeated);
        if (!repeated || *repeated != *password) {
            // A missing repetition already has its message from ReadSecret, so only a mismatch is
            // reported; the first password is wiped here, the repetition by wipeRepeated.
            if (repeated)
                Fail(ctx, ExitFailure, "the two new master passwords differ; nothing was changed");
            WipeString(*password);
            return std::nullopt;
        }
    }
    // Checked after the comparison, so at a terminal an empty password is typed twice before it is
    // refused.
    if (password->empty()) {
        Fail(ctx, ExitFailure, "the new master password is empty; nothing was changed");
        return std::nullopt;
    }
    return password;
}

} // namespace

int CmdCreate(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {{"--backup", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "create", args, options, 1, 1, parsed))
        return ExitUsage;
    const std::string& path = parsed.positional[0];
    struct stat st {};
    // lstat does not follow links, so any entry at the path, a dangling symbolic link too, counts
    // as existing.
    if (::lstat(path.c_str(), &st) == 0)
        return Fail(ctx, ExitFailure, path + ": the file already exists; nothing was written");

    std::optional<std::string> password =
        ReadNewPassword(ctx, "New master password: ", "Repeat the master password: ", false);
    const SecretWipe wipePassword(password);
    if (!password)
        return ExitFailure;
    // A new file: a fresh header and no sites; mustExist false lets the path be created.
    RecFileHeader header = MakeFileHeader(0);
    SiteTableList noSites;
    if (!WriteDataFile(path, *password, noSites, header, /*mustExist=*/false))
        return Fail(ctx, ExitFailure, path + ": the file could not be created");
    // The status of WriteBackup is the answer, so a failed copy fails create though the file was
    // written.
    return parsed.Has("--backup") ? WriteBackup(ctx, path) : ExitOk;
}

int CmdCheck(CliContext& ctx, CliArgs args) {
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "check", args, {}, 1, 1, parsed))
        return ExitUsage;
    OpenedFile file;
    if (int rc = OpenDataFile(ctx, parsed.positional[0], file); rc != ExitOk)
        return rc;
    // A count of 1 gives "1 site"; 0 and 2 give "0 sites" and "2 sites".
    ctx.out << MessageForTerminal(file.path()) << ": valid, " << file.sites().Count()
            << (file.sites().Count() == 1 ? " site" : " sites");
    // Undecodable blocks do not fail the check: the status stays ExitOk and only this note reports
    // them.
    if (file.skipped > 0)
        ctx.out << ", " << file.skipped << " record block(s) do not open with this password";
    ctx.out << '\n';
    return ExitOk;
}

int CmdPasswd(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {{"--backup", false}, {"--drop-skipped", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "passwd", args, options, 1, 1, parsed))
        return ExitUsage;
    const std::string& path = parsed.positional[0];
    // The current, new and repeated new passwords are all read before the file is opened and
    // locked; ReadMasterPasswordOf refuses a missing file before the first prompt.
    std::optional<std::string> current = ReadMasterPasswordOf(ctx, path);
    const SecretWipe wipeCurrent(current);
    if (!current)
        return ExitFailure;
    std::optional<std::string> password =
        ReadNewPassword(ctx, "New master password: ", "Repeat the new master password: ", true);
    const SecretWipe wipePassword(password);
    if (!password)
        return ExitFailure;
    OpenedFile file;
    if (int rc = OpenDataFileForChange(ctx, path, *current, parsed.Has("--drop-skipped"), file); rc != ExitOk)
        return rc;
    // The file was decoded with the current password; with UserInfo.Pwd replaced, SaveDataFile
    // writes it under the new one.
    ReplaceSecret(file.state.UserInfo.Pwd, *password);
    return SaveDataFile(ctx, file, parsed.Has("--backup"));
}
