/*
 * Finds the user's home, config and data folders from the environment, with the account entry or
 * home-relative defaults as fallbacks; each result ends in "/".
 */
#include "uXdgPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string FromEnvironment(const char* name, const char* fallbackUnderHome) {
    // A relative or empty variable is ignored, so XDG_DATA_HOME=data gives the home folder plus
    // ".local/share/".
    if (const char* value = std::getenv(name); value != nullptr && value[0] == '/')
        return WithSlash(value);
    return UserHomeFolder() + fallbackUnderHome;
}

} // namespace

std::string UserHomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return WithSlash(home);
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return WithSlash(entry->pw_dir);
    return "/";
}

std::string XdgConfigHome() {
    return FromEnvironment("XDG_CONFIG_HOME", ".config/");
}

std::string XdgDataHome() {
    return FromEnvironment("XDG_DATA_HOME", ".local/share/");
}
