// The native-messaging host manifests that let the user's browsers start vorkey-bridge for our
// extension: "NativeMessagingHosts/com.brenmar.vorkey.json" in the configuration folder of each
// Chromium-family browser the user has, under $XDG_CONFIG_HOME (else ~/.config), and
// "~/.mozilla/native-messaging-hosts/com.brenmar.vorkey.json" for Firefox.
#pragma once

#include <string>
#include <vector>

// The configuration folders (under $XDG_CONFIG_HOME) of the browsers that get a manifest: Chromium,
// Google Chrome (stable, beta, unstable), Microsoft Edge (stable, beta, dev), Brave and Vivaldi.
const std::vector<std::string>& ChromiumBrowserFolders();

// The manifest's bytes: the host's name, a description, the bridge's path, "stdio", and our
// extension's origins as the only callers allowed.
std::string NativeHostManifest(const std::string& bridgePath);

// Firefox's manifest: the same, with our add-on ID as the only caller allowed ("allowed_extensions").
std::string FirefoxNativeHostManifest(const std::string& bridgePath);

// Where Firefox's manifest goes: "native-messaging-hosts/com.brenmar.vorkey.json" in ~/.mozilla.
std::string FirefoxNativeHostFile();

struct NativeHostReport {
    std::vector<std::string> written;  // the manifest files written (new or changed), full paths
    std::vector<std::string> failures; // one line for each manifest that could not be written
};

// For each browser of ChromiumBrowserFolders() whose configuration folder exists, writes the manifest
// naming the bridge at `bridgePath` (an absolute path) into its NativeMessagingHosts folder (made when
// missing), and Firefox's manifest to FirefoxNativeHostFile() when ~/.mozilla exists, atomically and
// only when the file's bytes differ, so a run that changes nothing writes nothing. Browsers the user
// does not have get nothing, not even a folder. Answers which files were written and what failed; a
// failure with one browser does not stop the others, and none is fatal.
NativeHostReport WriteNativeHostManifests(const std::string& bridgePath);

// Where the program finds the bridge: for an installed program (<prefix>/bin/vorkey),
// <prefix>/libexec/vorkey/vorkey-bridge when that file exists; otherwise "vorkey-bridge" in the folder
// of the running program (beside it in the build tree).
std::string BridgeProgramFile();
std::string BridgeProgramFileFor(const std::string& programFile);
