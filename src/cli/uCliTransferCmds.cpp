// import, export and merge: whole data files into and out of a data file. They go through the same core
// steps, in the same order, as the desktop's data-file wizard, so that both make the same bytes from the
// same files: a source is read whole and checked before anything is taken from it, and the new table is
// saved by the save that follows an import or a merge.
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>

#include "uCliCommands.h"
#include "uCliDataFile.h"
#include "uCliJson.h"
#include "uCliSecret.h"
#include "uCliText.h"
#include "uDataOperation.h"
#include "uSecretMemory.h"
#include "uSiteMerge.h"
#include "uSiteTransfer.h"

namespace {

std::string CountOfSites(int n) {
    return std::to_string(n) + (n == 1 ? " site" : " sites");
}

// Refuses a missing FILE or SOURCE, then reads FILE's master password and SOURCE's password, before
// either file is read: nobody waits at a prompt while a file is held.
bool ReadPasswordsOf(CliContext& ctx, const std::string& path, const std::string& source,
                     std::optional<std::string>& master, std::optional<std::string>& sourcePassword) {
    if (RequireExistingFile(ctx, path) != ExitOk || RequireExistingFile(ctx, source) != ExitOk)
        return false;
    master = ReadMasterPassword(ctx);
    if (!master)
        return false;
    sourcePassword = ReadSecret(ctx, "Password of the source file: ", "the password of the source file");
    if (!sourcePassword)
        return false;
    if (sourcePassword->empty()) {
        Fail(ctx, ExitFailure, "the password of the source file is empty; nothing was changed");
        return false;
    }
    return true;
}

// Reads the source file whole and checks every block of it. Answers ExitOk with its header and sites
// (addresses as stored), or writes a message and answers ExitFailure (unreadable, in use, wrong
// password), ExitForeign or ExitDamaged; nothing is taken from a file that did not read to its end.
int ReadSource(CliContext& ctx, const std::string& source, std::string_view password, RecFileHeader& header,
               SiteTableList& sites) {
    auto fail = [&](int code, const std::string& message) {
        return Fail(ctx, code, source + ": " + message + "; nothing was changed");
    };
    TSiteFileReader reader;
    TransferResult result = reader.Open(source, password);
    SiteTableList read;
    while (result == TransferOk && !reader.AtEnd()) {
        std::unique_ptr<RecSite> site;
        result = reader.ReadNext(site);
        if (result == TransferOk)
            read.Append(std::move(site));
    }
    reader.Close();
    switch (result) {
    case TransferOk:
        header = reader.Header();
        sites.TakeAll(read);
        return ExitOk;
    case TransferBusy:
        return fail(ExitFailure, "cannot read it: the file is in use by another program");
    case TransferWrongPassword:
        return fail(ExitFailure, "wrong password");
    case TransferForeign:
        return fail(ExitForeign, "not a Vorkey data file");
    case TransferDamaged:
        if (reader.DamagedBlock() <= 0)
            return fail(ExitDamaged, "damaged data file: the header block is malformed or cut short, or it counts "
                                     "more records than the file holds");
        return fail(ExitDamaged, "damaged data file: record block " + std::to_string(reader.DamagedBlock()) +
                                     " is malformed, cut short or coded with another password");
    case TransferCantOpen:
    default:
        return fail(ExitFailure,
                    "cannot read it" + (reader.LastError() != 0 ? ": " + std::string(std::strerror(reader.LastError()))
                                                                : std::string()));
    }
}

// Saves `sites` under `header` as the opened file, by the save that follows an import or a merge, under
// the lock taken when the file was read; then the backup when asked for.
int SaveTable(CliContext& ctx, OpenedFile& file, SiteTableList sites, const RecFileHeader& header, bool backup) {
    TTableSave save(file.state, std::move(sites), header);
    if (!save.Run(&file.held))
        return SaveFailed(ctx, file.path(), save.Report());
    return backup ? WriteBackup(ctx, file.path()) : ExitOk;
}

// The path with its links and "." and ".." resolved as far as it exists; the path itself when nothing
// of it can be resolved.
std::string ResolvedPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

// Refuses an export target that is the data file or one of its backups (also through a link or "..":
// an export over them would destroy the user's own sites), that names a folder or lies in a folder that
// does not exist, and that exists already unless `overwrite`. Answers ExitOk or ExitFailure.
int CheckExportTarget(CliContext& ctx, const std::string& path, const std::string& target, bool overwrite) {
    for (const std::string& own : {path, BackupPathOf(path), BackupPathOf(ResolvedPath(path))})
        if (SameFile(target, own))
            return Fail(ctx, ExitFailure,
                        target + ": this is " + (own == path ? path : "the backup of " + path) +
                            "; an export is never written over the data file or its backup");
    const std::filesystem::path where(target);
    if (!where.has_filename())
        return Fail(ctx, ExitFailure, target + ": names a folder, not a file");
    const std::string folder = where.has_parent_path() ? where.parent_path().string() : ".";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Fail(ctx, ExitFailure, target + ": the folder " + folder + " does not exist; nothing was written");
    if (::lstat(target.c_str(), &st) == 0) {
        struct stat linked {};
        if (::stat(target.c_str(), &linked) != 0)
            return Fail(ctx, ExitFailure, target + ": a symbolic link to nothing; nothing was written");
        if (!S_ISREG(linked.st_mode))
            return Fail(ctx, ExitFailure, target + ": not a regular file; nothing was written");
        if (!overwrite)
            return Fail(ctx, ExitFailure,
                        target + ": the file already exists; nothing was written (--overwrite replaces it)");
    }
    return ExitOk;
}

// Asks for the export's password, and for it again at a terminal. Empty means the master password.
std::optional<std::string> ReadExportPassword(CliContext& ctx) {
    std::optional<std::string> password =
        ReadSecret(ctx, "Password of the export (empty: the master password): ", "the password of the export");
    if (!password || !ctx.interactive)
        return password;
    std::optional<std::string> repeated =
        ReadSecret(ctx, "Repeat the password of the export: ", "the repeated password of the export");
    const SecretWipe wipeRepeated(repeated);
    if (!repeated || *repeated != *password) {
        if (repeated)
            Fail(ctx, ExitFailure, "the two passwords of the export differ; nothing was written");
        WipeString(*password);
        return std::nullopt;
    }
    return password;
}

enum class Duplicate { Keep, Overwrite, RenameSuffix };

// The --on-duplicate choice. Answers ExitOk, ExitUsage (with a message) for an unknown choice, or
// ExitFailure for a suffix the code page cannot hold.
int ParseDuplicateChoice(CliContext& ctx, const ParsedArgs& parsed, Duplicate& choice, std::string& suffix) {
    const std::string value = parsed.Value("--on-duplicate").value_or("keep");
    static constexpr std::string_view rename = "rename-suffix=";
    if (value == "keep") {
        choice = Duplicate::Keep;
    } else if (value == "overwrite") {
        choice = Duplicate::Overwrite;
    } else if (value.starts_with(rename) && value.size() > rename.size()) {
        std::optional<std::string> text =
            ToCodePage(ctx, "the rename suffix", std::string_view(value).substr(rename.size()), RecSite::UrlSize);
        if (!text)
            return ExitFailure;
        choice = Duplicate::RenameSuffix;
        suffix = *text;
    } else {
        return Fail(ctx, ExitUsage,
                    "merge: --on-duplicate takes overwrite, keep or rename-suffix=TEXT, not \"" + ArgForDisplay(value) +
                        "\" (see vorkey-cli --help)");
    }
    return ExitOk;
}

// The passwords of FILE and SOURCE, then SOURCE read whole and checked; the source's password is wiped
// at once. ExitOk, or the status of what failed (a message was written).
int ReadPasswordsAndSource(CliContext& ctx, const std::string& path, const std::string& source,
                           std::optional<std::string>& master, RecFileHeader& header, SiteTableList& sites) {
    std::optional<std::string> sourcePassword;
    const SecretWipe wipeSource(sourcePassword);
    if (!ReadPasswordsOf(ctx, path, source, master, sourcePassword))
        return ExitFailure;
    return ReadSource(ctx, source, *sourcePassword, header, sites);
}

} // namespace

int CmdImport(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {{"--backup", false}, {"--json", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "import", args, options, 2, 2, parsed))
        return ExitUsage;
    const std::string& path = parsed.positional[0];
    const std::string& source = parsed.positional[1];
    std::optional<std::string> master;
    const SecretWipe wipeMaster(master);
    RecFileHeader header{};
    SiteTableList sites;
    if (int rc = ReadPasswordsAndSource(ctx, path, source, master, header, sites); rc != ExitOk)
        return rc;
    // Every record the file holds is replaced, those that do not open with the master password too.
    OpenedFile file;
    if (int rc = OpenDataFileForChange(ctx, path, *master, /*dropSkipped=*/true, file); rc != ExitOk)
        return rc;
    const int replaced = file.sites().Count() + file.skipped;
    const int imported = sites.Count();
    if (int rc = SaveTable(ctx, file, std::move(sites), header, parsed.Has("--backup")); rc != ExitOk)
        return rc;

    if (parsed.Has("--json"))
        ctx.out << "{\"file\": " << JsonString(path) << ", \"source\": " << JsonString(source)
                << ", \"imported\": " << imported << ", \"replaced\": " << replaced << "}\n";
    else
        ctx.out << MessageForTerminal(path) << ": " << CountOfSites(imported) << " imported from "
                << MessageForTerminal(source) << ", in place of the " << CountOfSites(replaced) << " it held\n";
    return ExitOk;
}

int CmdExport(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {{"--overwrite", false}, {"--drop-skipped", false}, {"--json", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "export", args, options, 2, 2, parsed))
        return ExitUsage;
    const std::string& path = parsed.positional[0];
    const std::string& target = parsed.positional[1];
    const bool overwrite = parsed.Has("--overwrite");
    if (RequireExistingFile(ctx, path) != ExitOk || CheckExportTarget(ctx, path, target, overwrite) != ExitOk)
        return ExitFailure;
    std::optional<std::string> master = ReadMasterPassword(ctx);
    const SecretWipe wipeMaster(master);
    if (!master)
        return ExitFailure;
    std::optional<std::string> password = ReadExportPassword(ctx);
    const SecretWipe wipePassword(password);
    if (!password)
        return ExitFailure;

    OpenedFile file;
    if (int rc = LoadDataFile(ctx, path, *master, file); rc != ExitOk)
        return rc;
    if (file.skipped > 0 && !parsed.Has("--drop-skipped"))
        return Fail(ctx, ExitFailure,
                    path + ": " + std::to_string(file.skipped) +
                        " record block(s) do not open with this password and would be missing from the export;"
                        " nothing was written (--drop-skipped exports the others)");
    // The target is looked at again: the prompts may have taken a while.
    if (CheckExportTarget(ctx, path, target, overwrite) != ExitOk)
        return ExitFailure;

    const bool usesMaster = password->empty();
    const std::string& key = usesMaster ? *master : *password;
    const SiteTableList& sites = file.sites();
    TSiteFileWriter writer;
    bool written = writer.Begin(target, key, file.header(), sites.Count(), /*mustExist=*/false);
    for (int i = 0; written && i < sites.Count(); ++i)
        written = writer.Write(sites.At(i));
    if (!written || !writer.Commit()) {
        const int error = writer.Report().error;
        return Fail(ctx, ExitFailure,
                    target + ": the export could not be written" +
                        (error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string()) +
                        "; an earlier file there is unchanged");
    }

    if (usesMaster)
        ctx.err << "vorkey-cli: the password of the export was empty: " << MessageForTerminal(target)
                << " opens with the master password of " << MessageForTerminal(path) << '\n';
    if (parsed.Has("--json"))
        ctx.out << "{\"file\": " << JsonString(path) << ", \"target\": " << JsonString(target)
                << ", \"exported\": " << sites.Count() << ", \"skipped\": " << file.skipped
                << ", \"masterPassword\": " << (usesMaster ? "true" : "false") << "}\n";
    else
        ctx.out << MessageForTerminal(target) << ": " << CountOfSites(sites.Count()) << " exported from "
                << MessageForTerminal(path) << '\n';
    return ExitOk;
}

int CmdMerge(CliContext& ctx, CliArgs args) {
    static constexpr OptionSpec options[] = {
        {"--on-duplicate", true}, {"--backup", false}, {"--drop-skipped", false}, {"--json", false}};
    ParsedArgs parsed;
    if (!ParseCommand(ctx, "merge", args, options, 2, 2, parsed))
        return ExitUsage;
    Duplicate choice = Duplicate::Keep;
    std::string suffix;
    if (int rc = ParseDuplicateChoice(ctx, parsed, choice, suffix); rc != ExitOk)
        return rc;
    const std::string& path = parsed.positional[0];
    const std::string& source = parsed.positional[1];
    std::optional<std::string> master;
    const SecretWipe wipeMaster(master);
    RecFileHeader header{};
    SiteTableList incoming;
    if (int rc = ReadPasswordsAndSource(ctx, path, source, master, header, incoming); rc != ExitOk)
        return rc;
    OpenedFile file;
    if (int rc = OpenDataFileForChange(ctx, path, *master, parsed.Has("--drop-skipped"), file); rc != ExitOk)
        return rc;

    // The merge works on a table of its own: the file's sites, then each incoming record in file order.
    SiteTableList table;
    table.TakeAll(file.sites());
    MergeCounts counts;
    int noFreeAddress = 0; // duplicates kept because no address with the suffix fits
    for (int i = 0; i < incoming.Count(); ++i) {
        const RecSite& site = incoming.At(i);
        const int position = AddIfNew(table, site);
        if (position < 0) {
            ++counts.added;
            continue;
        }
        switch (choice) {
        case Duplicate::Keep:
            ++counts.kept;
            break;
        case Duplicate::Overwrite:
            if (OverwriteSite(table, position, table.At(position).url(), site))
                ++counts.replaced;
            else
                ++counts.kept;
            break;
        case Duplicate::RenameSuffix: {
            const std::string url = SuffixedUrl(table, site.url(), suffix);
            if (!url.empty() && AddRenamed(table, site, url) == RenameOk) {
                ++counts.renamed;
            } else {
                ++counts.kept;
                ++noFreeAddress;
            }
            break;
        }
        }
    }
    if (int rc = SaveTable(ctx, file, std::move(table), header, parsed.Has("--backup")); rc != ExitOk)
        return rc;

    if (parsed.Has("--json")) {
        ctx.out << "{\"file\": " << JsonString(path) << ", \"source\": " << JsonString(source)
                << ", \"added\": " << counts.added << ", \"replaced\": " << counts.replaced
                << ", \"renamed\": " << counts.renamed << ", \"kept\": " << counts.kept;
        if (choice == Duplicate::RenameSuffix)
            ctx.out << ", \"keptNoFreeAddress\": " << noFreeAddress;
        ctx.out << "}\n";
    } else {
        ctx.out << MessageForTerminal(path) << ": merged " << MessageForTerminal(source) << ": " << counts.added
                << " added, " << counts.replaced << " replaced, " << counts.renamed << " renamed, " << counts.kept
                << " kept";
        if (noFreeAddress > 0)
            ctx.out << " (" << noFreeAddress << " of them because no address with the suffix fits)";
        ctx.out << '\n';
    }
    return ExitOk;
}
