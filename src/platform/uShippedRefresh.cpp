/*
 * Brings the home's language files and help page up to date with the shipped ones without
 * overwriting a user's edits. A record file in the home maps each name to the digest of the bytes
 * last put there. A file is replaced only when its current bytes still match that digest, and the
 * record is rewritten only when it changed. Nothing happens unless the home already holds the
 * settings file and the language folder.
 */
#include "uShippedRefresh.h"

#include "uFileBytes.h"
#include "uProgramHome.h"
#include "uSha256.h"
#include "uShippedResources.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <sys/stat.h>

namespace {

const char* const RecordName = ".shipped";
const char* const HelpPage = "vorkey_help.html";

std::string DigestOf(const std::string& bytes) {
    return TSha256::Hex(TSha256::Of(bytes));
}

// The record: one line per file, "<digest> <name>". A line of another shape is passed over.
std::map<std::string, std::string> ReadRecord(const std::string& path) {
    std::map<std::string, std::string> record;
    const std::optional<std::string> text = ReadFileBytes(path);
    if (!text)
        return record;
    std::size_t at = 0;
    // Lines are split on '\n'; a last line without one is still read.
    while (at < text->size()) {
        std::size_t end = text->find('\n', at);
        if (end == std::string::npos)
            end = text->size();
        const std::string line = text->substr(at, end - at);
        at = end + 1;
        // A valid line has exactly 64 lowercase hex digits, a space and a non-empty name; the name
        // keeps any further spaces.
        if (line.size() > 65 && line[64] == ' ' &&
            line.find_first_not_of("0123456789abcdef") == 64)
            record[line.substr(65)] = line.substr(0, 64);
    }
    return record;
}

std::string RecordText(const std::map<std::string, std::string>& record) {
    std::string text;
    for (const auto& [name, digest] : record)
        text += digest + ' ' + name + '\n';
    return text;
}

// A name as it stands in the home, when it is a plain file there (a link or a folder is the user's).
bool IsPlainFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

ShippedRefresh RefreshShippedFiles(const std::string& home, const std::string& shipped) {
    ShippedRefresh done;
    if (!RegularFileExists(home + "Vorkey.ini") || !FolderExists(home + "Language"))
        return done;
    const QString from = QString::fromStdString(shipped);
    std::vector<std::string> names;
    for (const QString& name : QDir(from + QStringLiteral("Language")).entryList(QDir::Files, QDir::Name))
        names.push_back("Language/" + name.toStdString());
    if (names.empty())
        return done; // nothing shipped to compare with
    // The help page is checked only when language files are shipped.
    names.push_back(HelpPage);

    const std::map<std::string, std::string> record = ReadRecord(home + RecordName);
    std::map<std::string, std::string> next;
    for (const std::string& name : names) {
        const std::optional<std::string> bytes = ReadShippedFile(shipped + name);
        // A name the shipped files cannot provide is skipped and so drops out of the record.
        if (!bytes)
            continue;
        const std::string path = home + name;
        const std::string digest = DigestOf(*bytes);
        const auto recorded = record.find(name);
        // A missing file is written anew; it is recorded only when that write succeeds.
        if (!Exists(path)) {
            if (ReplaceFileBytes(path, *bytes, 0644, FileModeRule::Force)) {
                next[name] = digest;
                done.added.push_back(name);
            }
            continue;
        }
        // A link, a folder or an unreadable file is left alone.
        const std::optional<std::string> current = IsPlainFile(path) ? ReadFileBytes(path) : std::nullopt;
        if (!current) {
            done.kept.push_back(name);
            continue;
        }
        // The file already holds the shipped bytes, so only its digest is recorded.
        if (*current == *bytes) {
            next[name] = digest;
            continue;
        }
        // The user has not changed the file since the program wrote it only when its digest
        // matches the record.
        if (recorded == record.end() || recorded->second != DigestOf(*current)) {
            done.kept.push_back(name); // changed by the user, or older than the record
            continue;
        }
        if (ReplaceFileBytes(path, *bytes, 0644, FileModeRule::KeepExisting)) {
            next[name] = digest;
            done.replaced.push_back(name);
        } else {
            next[name] = recorded->second; // still the program's own, as it was
        }
    }
    // The record is written only when an entry changed; a failure to write it is not reported.
    if (next != record)
        ReplaceFileBytes(home + RecordName, RecordText(next), 0644, FileModeRule::Force);
    return done;
}

ShippedRefresh RefreshShippedFiles() {
    InitShippedResources();
    return RefreshShippedFiles(ProgramHome(), ShippedFilesFolder());
}
