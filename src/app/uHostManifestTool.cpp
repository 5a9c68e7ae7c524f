// vorkey_host_manifests: a build-time tool (never installed) that writes the native-messaging host
// manifests the package installs system-wide, with the same bytes the program writes per user, so the
// two never drift apart.
//   vorkey_host_manifests BRIDGE_PATH CHROMIUM_FILE FIREFOX_FILE
#include "uBridgeWire.h"
#include "uFileBytes.h"
#include "uNativeHosts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <string>

namespace {

// Firefox's manifest names the add-on IDs allowed to start the host ("allowed_extensions") where
// Chromium names extension origins. Until the Firefox add-on has its fixed ID this lists none, so the
// manifest is in place but admits no add-on.
std::string FirefoxManifestPlaceholder(const std::string& bridgePath) {
    const QJsonObject manifest{
        {QStringLiteral("name"),
         QString::fromLatin1(bridge::HostName.data(), static_cast<qsizetype>(bridge::HostName.size()))},
        {QStringLiteral("description"), QStringLiteral("Vorkey: fills and captures web-site logins")},
        {QStringLiteral("path"), QString::fromStdString(bridgePath)},
        {QStringLiteral("type"), QStringLiteral("stdio")},
        {QStringLiteral("allowed_extensions"), QJsonArray()},
    };
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || argv[1][0] != '/') {
        std::fprintf(stderr, "usage: vorkey_host_manifests /ABSOLUTE/BRIDGE_PATH CHROMIUM_FILE FIREFOX_FILE\n");
        return 2;
    }
    const std::string bridgePath = argv[1];
    if (!ReplaceFileBytes(argv[2], NativeHostManifest(bridgePath), 0644, FileModeRule::Force) ||
        !ReplaceFileBytes(argv[3], FirefoxManifestPlaceholder(bridgePath), 0644, FileModeRule::Force)) {
        std::fprintf(stderr, "vorkey_host_manifests: the manifests could not be written\n");
        return 1;
    }
    return 0;
}
