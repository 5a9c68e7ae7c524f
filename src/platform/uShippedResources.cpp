#include "uShippedResources.h"

#include "uAutoStart.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtCore/qglobal.h>
#include <filesystem>
#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace; the call also pulls the resource object out of
// the static library, which the linker would otherwise drop because nothing names it.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(browser_extension);
}

void InitShippedResources() {
    static std::once_flag once;
    std::call_once(once, RegisterResources);
}

std::optional<std::string> ReadShippedFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes.toStdString();
}

namespace {

// <prefix>/share/vorkey/ for a program file <prefix>/bin/NAME whose share folder holds the language
// files; empty otherwise.
std::string InstalledDataFolder(const std::string& programFile) {
    if (programFile.empty())
        return std::string();
    const std::filesystem::path bin = std::filesystem::path(programFile).parent_path();
    if (bin.filename() != "bin")
        return std::string();
    const std::filesystem::path data = bin.parent_path() / "share" / "vorkey";
    std::error_code ec;
    if (!std::filesystem::is_directory(data / "Language", ec))
        return std::string();
    return data.string() + "/";
}

} // namespace

std::string ShippedFilesFolderFor(const std::string& programFile) {
    const std::string installed = InstalledDataFolder(programFile);
    return installed.empty() ? std::string(":/vorkey/") : installed;
}

std::string ShippedFilesFolder() {
    return ShippedFilesFolderFor(CurrentProgramFile());
}

std::string ShippedExtensionFolderFor(const std::string& programFile) {
    const std::string installed = InstalledDataFolder(programFile);
    return installed.empty() ? std::string(":/vorkey/browser-extension") : installed + "extension";
}

std::string ShippedExtensionFolder() {
    return ShippedExtensionFolderFor(CurrentProgramFile());
}
