// The settings store. Each user's settings live in the user's section of "Vorkey.ini" in the program
// home; the values kept for the user account (language file, last user, automatic-login password,
// version) live under one registry key, and starting with the desktop is the autostart entry.
// A TConfig holds no settings of its own: callers make one, call an operation or two, and drop it.
// An operation that cannot reach its file or key shows one error message and goes on without it.
#pragma once

#include "uAutoPassword.h"
#include "uGlobal.h"

#include <string>
#include <string_view>

// The main window's place, asked when settings are defaulted or saved; the store needs no widgets.
class WindowPlacement {
public:
    virtual ~WindowPlacement() = default;
    virtual int Top() const = 0;
    virtual int Left() const = 0;
    virtual int Width() const = 0;
};

inline constexpr std::string_view DefaultHomePage = "http://www.vorkey.example/";
inline constexpr std::string_view ProgramVersion = "v1.5";
inline constexpr std::string_view VorkeyRegistryKey = "\\Software\\Brenmar\\Vorkey\\";

class TConfig {
public:
    // `state` gives the user ID (the settings section) and the language file name. Without a window,
    // the position and width stay as the record holds them.
    explicit TConfig(LoginState& state, const WindowPlacement* window = nullptr);

    // The program file that autostart starts; by default the running program.
    void SetProgramFile(std::string programFile) { programFile_ = std::move(programFile); }

    // "Vorkey.ini" in the program home.
    static std::string SettingsFilePath();

    // Fills the record with the defaults; Name keeps its value.
    void SetDefault(RecConfig& config) const;
    // Reads the section of UserInfo.Id, each key with its default. Without "Vorkey.ini": an error
    // message, and the record stays as it was. True when the settings were read.
    bool LoadConfig(RecConfig& config) const;
    // Writes the record to the section of UserInfo.Id, with the window's current position and width.
    // Without "Vorkey.ini": an error message and nothing written. True when saved.
    bool SaveConfig(const RecConfig& config) const;

    // The LanguageIni value: empty when absent, "Korean.ini" when the key cannot be opened.
    std::string ReadLanguageIni() const;
    // Stores LanguageIniName as LanguageIni.
    bool WriteLanguageIni() const;
    // The LastUsedId value, or empty.
    std::string ReadLastUsedId() const;
    // Stores UserInfo.Id as LastUsedId.
    bool WriteLastUsedId() const;

    // The stored automatic-login password, or empty when there is none (or it cannot be read).
    std::string ReadAutoPassword() const;
    // Stores the password coded with AutoPasswordKey.
    bool WriteAutoPassword(std::string_view password) const;
    // Stores "no password": a single zero byte.
    bool ClearAutoPassword() const;

    // Whether the program starts with the desktop. Shows nothing.
    bool IsAutoStart() const;
    bool SetAutoStart() const;
    // Turning autostart off when it is off is no failure.
    bool RemoveAutoStart() const;

    // Stores Version = "v1.5".
    bool WriteVersion() const;

private:
    int WindowTop(const RecConfig& config) const;
    int WindowLeft(const RecConfig& config) const;
    int WindowWidth(const RecConfig& config) const;
    bool WriteRegistryString(std::string_view name, std::string_view value) const;
    bool StorePassword(std::string_view bytes) const;

    LoginState& state_;
    const WindowPlacement* window_;
    std::string programFile_;
};
