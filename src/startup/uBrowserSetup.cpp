/*
 * Puts the browser extension's folder and the native-messaging host manifests in place, and writes
 * each failure to standard error instead of stopping.
 */
#include "uBrowserSetup.h"

#include "uExtensionFolder.h"
#include "uNativeHosts.h"

#include <cstdio>

void PrepareBrowserSetup() {
    const ExtensionFolderReport extension = PrepareExtensionFolder();
    if (extension.result == ExtensionFolderReport::Result::Failed)
        std::fprintf(stderr, "vorkey: the browser extension's folder was not prepared: %s\n", extension.error.c_str());
    const NativeHostReport hosts = WriteNativeHostManifests(BridgeProgramFile());
    // Each failure the manifest writer reports gets its own line.
    for (const std::string& failure : hosts.failures)
        std::fprintf(stderr, "vorkey: %s\n", failure.c_str());
}
