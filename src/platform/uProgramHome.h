// The program home: the folder that holds the settings file "Vorkey.ini", "UserData/", "Language/",
// the banner pictures and the help page.
#pragma once

#include <string>

// $VORKEY_HOME, else $XDG_DATA_HOME/vorkey, else ~/.local/share/vorkey; always ends with "/".
std::string ProgramHome();

// On the first start, when the home folder does not exist at all, lays it out as an installer would:
// an empty "Vorkey.ini", "UserData/", "Language/" with the shipped language files, "bar1.gif" to
// "bar3.gif" and "vorkey_help.html". The layout is built beside the home and renamed into place, so
// it appears whole or not at all. A home that exists is never changed. True when the home is a folder
// afterwards.
bool PrepareProgramHome();

// The help page in the program home.
std::string HelpPagePath();
