#include "uAutoStart.h"

#include "uFileBytes.h"
#include "uXdgPaths.h"

#include <QCoreApplication>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace {

// Characters that make the desktop-entry rules require a quoted argument.
constexpr std::string_view Reserved = " \t\n\"'\\><~|&;$*?#()`";

std::string AutoStartFolder() {
    return XdgConfigHome() + "autostart";
}

} // namespace

std::string AutoStartEntryPath() {
    return AutoStartFolder() + "/vorkey.desktop";
}

bool AutoStartEntryExists() {
    return RegularFileExists(AutoStartEntryPath());
}

std::string DesktopExecValue(const std::string& programFile) {
    // First the argument as the Exec rules want it: inside double quotes, ", `, $ and \ take a backslash.
    std::string argument;
    const bool quoted = programFile.empty() || programFile.find_first_of(Reserved) != std::string::npos;
    if (quoted)
        argument += '"';
    for (const char c : programFile) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\'))
            argument += '\\';
        argument += c;
    }
    if (quoted)
        argument += '"';
    // Then the whole as a string value of the key file: backslashes and control characters escaped,
    // and "%" doubled so that it is not read as a field code.
    std::string value;
    for (const char c : argument) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        case '%':
            value += "%%";
            break;
        default:
            value += c;
        }
    }
    return value;
}

bool WriteAutoStartEntry(const std::string& programFile) {
    if (!MakeFolders(AutoStartFolder(), 0700))
        return false;
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Vorkey\n"
                              "Comment=Keeper of web-site logins\n"
                              "Exec=" +
                              DesktopExecValue(programFile) +
                              "\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n";
    return ReplaceFileBytes(AutoStartEntryPath(), entry, 0644, FileModeRule::KeepExisting);
}

bool RemoveAutoStartEntry() {
    const std::string path = AutoStartEntryPath();
    if (::unlink(path.c_str()) == 0)
        return true;
    return errno == ENOENT || errno == ENOTDIR;
}

std::string CurrentProgramFile() {
    if (QCoreApplication::instance() != nullptr) {
        const QString file = QCoreApplication::applicationFilePath();
        if (!file.isEmpty())
            return file.toStdString();
    }
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}
