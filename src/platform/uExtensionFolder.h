// The browser extension's folder in the program home, "browser-extension/": the folder a user loads
// into their browser (the extensions page, developer mode, "Load unpacked"). The program carries the
// extension inside itself (":/vorkey/browser-extension", built from browser/extension/), so it never
// depends on where its source tree is; an installed program takes it from share/vorkey/extension
// (ShippedExtensionFolder()).
#pragma once

#include <string>

// ProgramHome() + "browser-extension/".
std::string ExtensionFolderPath();

struct ExtensionFolderReport {
    enum class Result {
        Current, // the home's copy was left as it is: the same version as the program's, or newer
        Copied,  // the program's copy was put in place (none was there, it was older, or it was damaged)
        Failed,  // nothing was changed; `error` says why
    };
    Result result = Result::Failed;
    std::string folder;  // ExtensionFolderPath()
    std::string version; // the version of the extension in the home afterwards (empty when none)
    std::string error;   // for Failed: a line naming what could not be done, for the user or a log
};

// Puts the program's copy of the extension into the program home when the home has none, when the
// home's copy is damaged (its manifest.json unreadable, not JSON, without a valid "version", or a file
// of the program's copy missing), or when the program's copy is newer (the manifests' "version"
// compared as dotted numbers). A home copy of the same version or newer is left alone, with any change
// a user made in it. The new copy is built beside the old one in the home and swapped in with one
// rename, so the folder is always whole: old or new, never half-written. The program home must exist
// already (PrepareProgramHome makes it); it is not created here. Never fatal: a failure is answered.
ExtensionFolderReport PrepareExtensionFolder();

// The same with the program's copy taken from `sourceFolder` (a folder on disk or a resource path).
ExtensionFolderReport PrepareExtensionFolder(const std::string& sourceFolder);
