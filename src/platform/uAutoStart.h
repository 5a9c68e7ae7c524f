// Starting the program with the desktop session: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/vorkey.desktop, whose Exec line starts the program file.
#pragma once

#include <string>

// The autostart entry's file.
std::string AutoStartEntryPath();

// True when the entry exists.
bool AutoStartEntryExists();

// Writes (or rewrites) the entry so that it starts the program at `programFile`. False when the
// folder or the file cannot be written.
bool WriteAutoStartEntry(const std::string& programFile);

// Removes the entry. True when it is gone afterwards (also when there was none).
bool RemoveAutoStartEntry();

// The Exec value that starts exactly `programFile` with no arguments, quoted and escaped as the
// desktop-entry rules require.
std::string DesktopExecValue(const std::string& programFile);

// The full path of the running program: the application's file when a Qt application exists, else
// what /proc/self/exe names.
std::string CurrentProgramFile();
