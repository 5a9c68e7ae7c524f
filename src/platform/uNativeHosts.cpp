/*
 * Builds the native-messaging host manifests as indented JSON, writes them into the configuration
 * folders of the browsers present, and finds the bridge program they name.
 * WriteNativeHostManifests first refuses a bridge path that is not absolute or does not survive a
 * UTF-8 round trip. It then writes one shared manifest for each existing folder of
 * ChromiumBrowserFolders(), and the FirefoxNativeHostManifest when ~/.mozilla exists. Each write
 * goes through WriteManifest, which skips unchanged bytes and adds the file to the report's
 * written or failures list.
 */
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
    // Built once, on the first call; its order is the order in which the manifests are written.
    static const std::vector<std::string> folders = {
        "chromium",       "google-chrome",       "google-chrome-beta", "google-chrome-unstable",
        "microsoft-edge", "microsoft-edge-beta", "microsoft-edge-dev", "BraveSoftware/Brave-Browser",
        "vivaldi",
    };
    return folders;
}

namespace {

QString Latin1(std::string_view text) {
    // fromLatin1 maps each byte to one character, with no UTF-8 decoding.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A manifest naming the bridge, with `callers` as the only ones allowed under the browser's own key.
std::string ManifestWith(const std::string& bridgePath, const QString& callersKey, const QJsonArray& callers) {
    const QJsonObject manifest{
        {QStringLiteral("name"), Latin1(bridge::HostName)},
        {QStringLiteral("description"), QStringLiteral("Vorkey: fills and captures web-site logins")},
        {QStringLiteral("path"), QString::fromStdString(bridgePath)},
        {QStringLiteral("type"), QStringLiteral("stdio")},
        {callersKey, callers},
    };
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented).toStdString();
}

// Writes the manifest's bytes to the file in `folder` (made when missing) unless they are there already.
void WriteManifest(const std::string& folder, const std::string& manifest, NativeHostReport& report) {
    const std::string file = folder + "/" + std::string(bridge::HostName) + ".json";
    // A missing or unreadable file gives nullopt, which compares unequal and is written. An
    // unchanged manifest is neither rewritten nor is its folder made.
    if (ReadFileBytes(file) == manifest)
        return;
    // 0700 applies only to folders made here. KeepExisting keeps a replaced file's mode and gives
    // 0644 to a new one.
    if (!MakeFolders(folder, 0700) || !ReplaceFileBytes(file, manifest, 0644, FileModeRule::KeepExisting)) {
        report.failures.push_back("could not write " + file);
        return;
    }
    report.written.push_back(file);
}

} // namespace

std::string NativeHostManifest(const std::string& bridgePath) {
    QJsonArray origins;
    for (const std::string_view origin : bridge::ExtensionOrigins)
        origins.append(Latin1(origin));
    return ManifestWith(bridgePath, QStringLiteral("allowed_origins"), origins);
}

std::string FirefoxNativeHostManifest(const std::string& bridgePath) {
    return ManifestWith(bridgePath, QStringLiteral("allowed_extensions"),
                        QJsonArray{Latin1(bridge::FirefoxExtensionId)});
}

std::string FirefoxNativeHostFile() {
    return UserHomeFolder() + ".mozilla/native-messaging-hosts/" + std::string(bridge::HostName) + ".json";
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
    // Bytes that are not valid UTF-8 decode to replacement characters, so re-encoding them
    // differs. For example, a lone 0xE9 byte fails this check.
    if (QString::fromUtf8(path).toUtf8() != path) {
        report.failures.push_back("the bridge's path \"" + bridgePath +
                                  "\" is not UTF-8, which a manifest cannot name; no manifest was written");
        return report;
    }

    const std::string manifest = NativeHostManifest(bridgePath);
    const std::string config = XdgConfigHome();
    // Each browser is handled on its own: a failed write adds one line to failures, and the loop
    // goes on.
    for (const std::string& browser : ChromiumBrowserFolders()) {
        if (!FolderExists(config + browser))
            continue; // a browser the user does not have
        WriteManifest(config + browser + "/NativeMessagingHosts", manifest, report);
    }
    // Firefox keeps its hosts under ~/.mozilla, whatever $XDG_CONFIG_HOME says.
    const std::string mozilla = UserHomeFolder() + ".mozilla";
    if (FolderExists(mozilla))
        WriteManifest(mozilla + "/native-messaging-hosts", FirefoxNativeHostManifest(bridgePath), report);
    return report;
}

std::string BridgeProgramFileFor(const std::string& program) {
    if (program.empty())
        return std::string();
    // "/usr/bin/vorkey" gives folder "/usr/bin", named "bin", so
    // "/usr/libexec/vorkey/vorkey-bridge" is tried. "/home/u/build/vorkey" goes straight to
    // "/home/u/build/vorkey-bridge".
    const std::filesystem::path folder = std::filesystem::path(program).parent_path();
    if (folder.filename() == "bin") {
        const std::filesystem::path installed = folder.parent_path() / "libexec" / "vorkey" / "vorkey-bridge";
        // The error_code overload makes a failed status check count as "not a file" instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(installed, ec))
            return installed.string();
    }
    // Nothing checks that this file exists; the path beside the program is answered either way.
    return (folder / "vorkey-bridge").string();
}

std::string BridgeProgramFile() {
    return BridgeProgramFileFor(CurrentProgramFile());
}
