// The files shipped inside the program under ":/vorkey" (language files, banner pictures, help page,
// the browser extension).
#pragma once

#include <optional>
#include <string>

// Registers the shipped files with Qt's resource system; safe to call more than once.
void InitShippedResources();

// The bytes of one shipped file, named as ShippedFilesFolder() names it (a file's path or a ":/" resource);
// nullopt when it cannot be read.
std::optional<std::string> ReadShippedFile(const std::string& path);

// Where the program takes its shipped files from (language files, banner pictures, help page): for an
// installed program, whose file is <prefix>/bin/vorkey, the folder <prefix>/share/vorkey/ when it holds
// "Language/"; otherwise (the build folder) the copies compiled into the program, ":/vorkey/". Ends
// with "/".
std::string ShippedFilesFolder();
std::string ShippedFilesFolderFor(const std::string& programFile);

// The browser extension the program brings: <prefix>/share/vorkey/extension for an installed
// program, else ":/vorkey/browser-extension".
std::string ShippedExtensionFolder();
std::string ShippedExtensionFolderFor(const std::string& programFile);
