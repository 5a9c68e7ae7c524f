#include "uExtensionFolder.h"

#include "uFileBytes.h"
#include "uProgramHome.h"
#include "uShippedResources.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* FolderName = "browser-extension";

using Version = std::array<unsigned, 4>;

// An extension version as the browsers accept it: 1 to 4 numbers of 0 to 65535 between dots, no
// leading zeros; missing numbers count as 0.
std::optional<Version> ParseVersion(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return std::nullopt;
    Version version{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part.size() > 5 || (part.size() > 1 && part[0] == QLatin1Char('0')))
            return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        const unsigned number = part.toUInt();
        if (number > 65535)
            return std::nullopt;
        version[static_cast<std::size_t>(i)] = number;
    }
    return version;
}

struct ManifestVersion {
    Version numbers;
    std::string text;
};

// The "version" of a manifest.json, or nothing when the bytes are no JSON object with a valid version.
std::optional<ManifestVersion> ReadVersion(const QByteArray& manifest) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(manifest, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QStringLiteral("version"));
    if (!value.isString())
        return std::nullopt;
    const std::optional<Version> numbers = ParseVersion(value.toString());
    if (!numbers)
        return std::nullopt;
    return ManifestVersion{*numbers, value.toString().toStdString()};
}

// The program's copy of the extension: every file by its path inside the folder, and its version.
struct Extension {
    std::vector<std::pair<std::string, QByteArray>> files;
    ManifestVersion version;
};

std::optional<Extension> ReadProgramCopy(const QString& source, std::string& error) {
    Extension extension;
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = "the program's copy of the browser extension cannot be read (" + path.toStdString() + ")";
            return std::nullopt;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            error = "the program's copy of the browser extension cannot be read (" + path.toStdString() + ")";
            return std::nullopt;
        }
        extension.files.emplace_back(QDir(source).relativeFilePath(path).toStdString(), bytes);
    }
    std::optional<ManifestVersion> version;
    for (const auto& [name, bytes] : extension.files)
        if (name == "manifest.json")
            version = ReadVersion(bytes);
    if (!version) {
        error = "the program's copy of the browser extension has no manifest.json with a valid version";
        return std::nullopt;
    }
    extension.version = *version;
    return extension;
}

// The version of the home's copy; nothing when it is missing or damaged.
std::optional<ManifestVersion> HomeCopyVersion(const std::string& folder, const Extension& program) {
    const std::optional<std::string> manifest = ReadFileBytes(folder + "manifest.json");
    if (!manifest)
        return std::nullopt;
    std::optional<ManifestVersion> version =
        ReadVersion(QByteArray(manifest->data(), static_cast<qsizetype>(manifest->size())));
    if (!version)
        return std::nullopt;
    for (const auto& file : program.files)
        if (!RegularFileExists(folder + file.first))
            return std::nullopt;
    return version;
}

std::string Reason(int error) {
    return std::strerror(error);
}

// Writes the extension's files into the (new, empty) folder. False with `error` set when one failed.
bool WriteCopy(const std::string& folder, const Extension& extension, std::string& error) {
    for (const auto& [name, bytes] : extension.files) {
        const std::string path = folder + name;
        const std::string parent = std::filesystem::path(path).parent_path().string();
        if (!MakeFolders(parent, 0755) ||
            !ReplaceFileBytes(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), 0644,
                              FileModeRule::Force)) {
            error = "could not write " + path;
            return false;
        }
    }
    return true;
}

// A name that nothing uses, after the mkdtemp pattern (made as an empty folder, then removed again).
std::optional<std::string> UnusedName(const std::string& pattern) {
    std::string name = pattern;
    if (::mkdtemp(name.data()) == nullptr)
        return std::nullopt;
    ::rmdir(name.c_str());
    return name;
}

// Puts the folder `staging` at `target` with one rename, so the target is always whole. `old` gets
// where the entry that was at `target` went (empty when there was none), for the caller to remove.
// False with `error` set when nothing was changed.
bool SwapIn(const std::string& staging, const std::string& target, const std::string& home, std::string& old,
            std::string& error) {
    old.clear();
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0 ||
            ((errno == EINVAL || errno == ENOSYS) && ::rename(staging.c_str(), target.c_str()) == 0))
            return true;
        error = "could not rename the new copy to " + target + ": " + Reason(errno);
        return false;
    }
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        old = staging;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        error = "could not replace " + target + ": " + Reason(errno);
        return false;
    }
    // A file system without an exchanging rename: the old copy steps aside, the new one takes its
    // place, and the old one comes back if that fails.
    const std::optional<std::string> aside = UnusedName(home + ".browser-extension-old-XXXXXX");
    if (!aside || ::rename(target.c_str(), aside->c_str()) != 0) {
        error = "could not replace " + target + ": " + Reason(errno);
        return false;
    }
    if (::rename(staging.c_str(), target.c_str()) != 0) {
        error = "could not replace " + target + ": " + Reason(errno);
        ::rename(aside->c_str(), target.c_str());
        return false;
    }
    old = *aside;
    return true;
}

} // namespace

std::string ExtensionFolderPath() {
    return ProgramHome() + FolderName + "/";
}

ExtensionFolderReport PrepareExtensionFolder() {
    InitShippedResources();
    return PrepareExtensionFolder(ShippedExtensionFolder());
}

ExtensionFolderReport PrepareExtensionFolder(const std::string& sourceFolder) {
    ExtensionFolderReport report;
    report.folder = ExtensionFolderPath();
    const std::string home = ProgramHome();
    std::string target = report.folder;
    target.pop_back(); // the trailing "/"

    const std::optional<Extension> program = ReadProgramCopy(QString::fromStdString(sourceFolder), report.error);
    if (!program)
        return report;
    if (!FolderExists(home)) {
        report.error = "the program home " + home + " does not exist";
        return report;
    }

    const std::optional<ManifestVersion> present = HomeCopyVersion(report.folder, *program);
    if (present && present->numbers >= program->version.numbers) {
        report.result = ExtensionFolderReport::Result::Current;
        report.version = present->text;
        return report;
    }

    std::string staging = home + ".browser-extension-XXXXXX";
    if (::mkdtemp(staging.data()) == nullptr) {
        report.error = "could not write the browser extension into " + home + ": " + Reason(errno);
        return report;
    }
    std::error_code ec;
    std::string old;
    if (::chmod(staging.c_str(), 0755) != 0 || !WriteCopy(staging + "/", *program, report.error) ||
        !SwapIn(staging, target, home, old, report.error)) {
        if (report.error.empty())
            report.error = "could not write the browser extension into " + home + ": " + Reason(errno);
        std::filesystem::remove_all(staging, ec);
        return report;
    }
    if (!old.empty())
        std::filesystem::remove_all(old, ec);
    report.result = ExtensionFolderReport::Result::Copied;
    report.version = program->version.text;
    return report;
}
