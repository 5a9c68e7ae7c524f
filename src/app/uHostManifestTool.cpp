// vorkey_host_manifests: a build-time tool (never installed) that writes the native-messaging host
// manifests the package installs system-wide, with the same bytes the program writes per user, so the
// two never drift apart.
//   vorkey_host_manifests BRIDGE_PATH CHROMIUM_FILE FIREFOX_FILE
#include "uFileBytes.h"
#include "uNativeHosts.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 || argv[1][0] != '/') {
        std::fprintf(stderr, "usage: vorkey_host_manifests /ABSOLUTE/BRIDGE_PATH CHROMIUM_FILE FIREFOX_FILE\n");
        return 2;
    }
    const std::string bridgePath = argv[1];
    if (!ReplaceFileBytes(argv[2], NativeHostManifest(bridgePath), 0644, FileModeRule::Force) ||
        !ReplaceFileBytes(argv[3], FirefoxNativeHostManifest(bridgePath), 0644, FileModeRule::Force)) {
        std::fprintf(stderr, "vorkey_host_manifests: the manifests could not be written\n");
        return 1;
    }
    return 0;
}
