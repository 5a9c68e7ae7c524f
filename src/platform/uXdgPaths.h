// The user's folders as the XDG base-directory rules name them.
#pragma once

#include <string>

// The user's home folder ($HOME, else the account's), ending with "/".
std::string UserHomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; ending with "/".
std::string XdgConfigHome();

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; ending with "/".
std::string XdgDataHome();
