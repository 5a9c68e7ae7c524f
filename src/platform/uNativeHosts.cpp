#include "uNativeHosts.h"

#include "uAutoStart.h"
#include "uBridgeWire.h"
#include "uFileBytes.h"
#include "uXdgPaths.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <filesystem>

const std::vector<std::string>& ChromiumBrowserFolders() {
    static const std::vector<std::string> folders = {
        "chromium",       "google-chrome",       "google-chrome-beta", "google-chrome-unstable",
        "microsoft-edge", "microsoft-edge-beta", "microsoft-edge-dev", "BraveSoftware/Brave-Browser",
        "vivaldi",
    };
    return folders;
}

std::string NativeHostManifest(const std::string& bridgePath) {
    QJsonArray origins;
    for (const std::string_view origin : bridge::ExtensionOrigins)
        origins.append(QString::fromLatin1(origin.data(), static_cast<qsizetype>(origin.size())));
    const QJsonObject manifest{
        {QStringLiteral("name"),
         QString::fromLatin1(bridge::HostName.data(), static_cast<qsizetype>(bridge::HostName.size()))},
        {QStringLiteral("description"), QStringLiteral("Vorkey: fills and captures web-site logins")},
        {QStringLiteral("path"), QString::fromStdString(bridgePath)},
        {QStringLiteral("type"), QStringLiteral("stdio")},
        {QStringLiteral("allowed_origins"), origins},
    };
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented).toStdString();
}

NativeHostReport WriteNativeHostManifests(const std::string& bridgePath) {
    NativeHostReport report;
    // The browsers start the host by this path as it stands: it must be absolute, and a JSON string
    // (UTF-8) must be able to hold it unchanged.
    if (bridgePath.empty() || bridgePath.front() != '/') {
        report.failures.push_back("the bridge's path \"" + bridgePath + "\" is not absolute; no manifest was written");
        return report;
    }
    const QByteArray path(bridgePath.data(), static_cast<qsizetype>(bridgePath.size()));
    if (QString::fromUtf8(path).toUtf8() != path) {
        report.failures.push_back("the bridge's path \"" + bridgePath +
                                  "\" is not UTF-8, which a manifest cannot name; no manifest was written");
        return report;
    }

    const std::string manifest = NativeHostManifest(bridgePath);
    const std::string config = XdgConfigHome();
    for (const std::string& browser : ChromiumBrowserFolders()) {
        if (!FolderExists(config + browser))
            continue; // a browser the user does not have
        const std::string folder = config + browser + "/NativeMessagingHosts";
        const std::string file = folder + "/" + std::string(bridge::HostName) + ".json";
        if (ReadFileBytes(file) == manifest)
            continue;
        if (!MakeFolders(folder, 0700) || !ReplaceFileBytes(file, manifest, 0644, FileModeRule::KeepExisting)) {
            report.failures.push_back("could not write " + file);
            continue;
        }
        report.written.push_back(file);
    }
    return report;
}

std::string BridgeProgramFileFor(const std::string& program) {
    if (program.empty())
        return std::string();
    const std::filesystem::path folder = std::filesystem::path(program).parent_path();
    if (folder.filename() == "bin") {
        const std::filesystem::path installed = folder.parent_path() / "libexec" / "vorkey" / "vorkey-bridge";
        std::error_code ec;
        if (std::filesystem::is_regular_file(installed, ec))
            return installed.string();
    }
    return (folder / "vorkey-bridge").string();
}

std::string BridgeProgramFile() {
    return BridgeProgramFileFor(CurrentProgramFile());
}
