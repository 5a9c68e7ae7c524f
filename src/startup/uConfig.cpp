/*
 * Keeps a user's settings in the settings file, in a section named by the user's id, and the
 * program-wide values (language file, last user, version, automatic-login password) in the
 * registry store. Failures show a message box and answer false or a fallback value. With a window
 * given, the window's live position replaces the record's position on save and serves as the
 * default on load.
 */
#include "uConfig.h"

#include "uAutoPassword.h"
#include "uAutoStart.h"
#include "uCaption.h"
#include "uFileBytes.h"
#include "uProfile.h"
#include "uProfileText.h"
#include "uProgramHome.h"
#include "uRegistry.h"

#include <optional>
#include <utility>

namespace {

constexpr int ErrorFlags = 16;
constexpr std::string_view ConfigSection = "TConfig";
constexpr std::string_view RegistrySection = "TRegistry";

void ShowError(std::string_view section, std::string_view key) {
    MsgBox(section, key, ErrorFlags);
}

// Written as "1" or "0"; LoadConfig reads any non-zero number back as true.
std::string Flag(bool value) {
    return value ? "1" : "0";
}

} // namespace

TConfig::TConfig(LoginState& state, const WindowPlacement* window) : state_(state), window_(window) {}

std::string TConfig::SettingsFilePath() {
    return ProgramHome() + "Vorkey.ini";
}

// With a window, its current position wins over the record, so a save stores where the window is
// now.
int TConfig::WindowTop(const RecConfig& config) const {
    return window_ != nullptr ? window_->Top() : config.WinPosTop;
}

int TConfig::WindowLeft(const RecConfig& config) const {
    return window_ != nullptr ? window_->Left() : config.WinPosLeft;
}

int TConfig::WindowWidth(const RecConfig& config) const {
    return window_ != nullptr ? window_->Width() : config.WinPosWidth;
}

// Sets the same defaults LoadConfig uses for missing keys; Name is left untouched.
void TConfig::SetDefault(RecConfig& config) const {
    config.AutoExit = false;
    config.AutoExitTime = 60;
    config.DefaultUrl = std::string(DefaultHomePage);
    config.Automatic = true;
    config.Login = true;
    config.AutoFill = false;
    config.CreateBackup = true;
    config.StayOnTop = true;
    // The trailing slash is needed: the data file path is built by appending the id and ".pwd" to
    // this folder.
    config.SaveFolder = ProgramHome() + "UserData/";
    config.WinPosTop = WindowTop(config);
    config.WinPosLeft = WindowLeft(config);
    config.WinPosWidth = WindowWidth(config);
}

bool TConfig::LoadConfig(RecConfig& config) const {
    const std::string file = SettingsFilePath();
    // A missing settings file is an error, not an empty profile: nothing is read and the record
    // keeps its values.
    if (!RegularFileExists(file)) {
        ShowError(ConfigSection, "msgErrorFailToLoad");
        return false;
    }
    const std::string& user = state_.UserInfo.Id;
    const auto flag = [&](std::string_view key, bool byDefault) {
        return ProfileReadInt(file, user, key, byDefault) != 0;
    };
    const auto number = [&](std::string_view key, int byDefault) { return ProfileReadInt(file, user, key, byDefault); };
    const auto text = [&](std::string_view key, std::string_view byDefault) {
        return ProfileReadString(file, user, key, byDefault);
    };
    // A missing window key falls back to the live window's position or, with no window, to the
    // value the record already holds.
    const int top = WindowTop(config);
    const int left = WindowLeft(config);
    const int width = WindowWidth(config);
    config.Name = text("Name", "");
    config.AutoExit = flag("AutoExit", false);
    config.AutoExitTime = number("AutoExitTime", 60);
    config.DefaultUrl = text("DefaultUrl", DefaultHomePage);
    config.Automatic = flag("Automatic", true);
    config.Login = flag("Login", true);
    config.AutoFill = flag("AutoFill", false);
    config.CreateBackup = flag("CreateBackup", true);
    config.StayOnTop = flag("StayOnTop", true);
    config.SaveFolder = text("SaveFolder", ProgramHome() + "UserData/");
    config.WinPosTop = number("WinPosTop", top);
    config.WinPosLeft = number("WinPosLeft", left);
    config.WinPosWidth = number("WinPosWidth", width);
    return true;
}

bool TConfig::SaveConfig(const RecConfig& config) const {
    const std::string file = SettingsFilePath();
    // Saving also needs the file to exist already; it is never created here.
    if (!RegularFileExists(file)) {
        ShowError(ConfigSection, "msgErrorFailToLoad");
        return false;
    }
    const std::pair<std::string_view, std::string> values[] = {
        {"Name", config.Name},
        {"AutoExit", Flag(config.AutoExit)},
        {"AutoExitTime", std::to_string(config.AutoExitTime)},
        {"Automatic", Flag(config.Automatic)},
        {"Login", Flag(config.Login)},
        {"AutoFill", Flag(config.AutoFill)},
        {"DefaultUrl", config.DefaultUrl},
        {"CreateBackup", Flag(config.CreateBackup)},
        {"StayOnTop", Flag(config.StayOnTop)},
        {"SaveFolder", config.SaveFolder},
        {"WinPosTop", std::to_string(WindowTop(config))},
        {"WinPosLeft", std::to_string(WindowLeft(config))},
        {"WinPosWidth", std::to_string(WindowWidth(config))},
    };
    // All keys are set in one replacement of the file, so a failure leaves the old settings whole.
    std::optional<std::string> text = ReadFileBytes(file);
    // Once any step fails, && skips the remaining steps, so the file is replaced only after every
    // key was written into the text; *text is read only when the file was read.
    bool ok = text.has_value();
    for (const auto& [key, value] : values)
        ok = ok && ProfileTextWrite(*text, state_.UserInfo.Id, key, value);
    ok = ok && ReplaceFileBytes(file, *text, 0600, FileModeRule::KeepExisting);
    if (!ok)
        ShowError(ConfigSection, "msgErrorFailToSave");
    return ok;
}

std::string TConfig::ReadLanguageIni() const {
    TRegistry registry;
    if (!registry.OpenKey(VorkeyRegistryKey, true)) {
        ShowError(ConfigSection, "msgErrorFailToLoad");
        // A store that cannot be opened gives "Korean.ini", while an unset value gives an empty
        // name.
        return "Korean.ini";
    }
    return registry.ReadString("LanguageIni").value_or("");
}

// Shared by the three string writers: a failure to open the store and a failure to write give the
// same save-error message.
bool TConfig::WriteRegistryString(std::string_view name, std::string_view value) const {
    TRegistry registry;
    if (registry.OpenKey(VorkeyRegistryKey, true) && registry.WriteString(name, value))
        return true;
    ShowError(ConfigSection, "msgErrorFailToSave");
    return false;
}

bool TConfig::WriteLanguageIni() const {
    return WriteRegistryString("LanguageIni", state_.LanguageIniName);
}

std::string TConfig::ReadLastUsedId() const {
    TRegistry registry;
    if (!registry.OpenKey(VorkeyRegistryKey, true)) {
        ShowError(ConfigSection, "msgErrorFailToLoad");
        return {};
    }
    return registry.ReadString("LastUsedId").value_or("");
}

bool TConfig::WriteLastUsedId() const {
    return WriteRegistryString("LastUsedId", state_.UserInfo.Id);
}

bool TConfig::WriteVersion() const {
    return WriteRegistryString("Version", ProgramVersion);
}

// An absent value is passed on as empty and decodes to no password.
std::string TConfig::ReadAutoPassword() const {
    TRegistry registry;
    if (!registry.OpenKey(VorkeyRegistryKey, true)) {
        ShowError(RegistrySection, "msgErrorFailToSave");
        return {};
    }
    return DecodeAutoPassword(registry.ReadBinary("Password").value_or(std::string()));
}

bool TConfig::StorePassword(std::string_view bytes) const {
    TRegistry registry;
    if (registry.OpenKey(VorkeyRegistryKey, true) && registry.WriteBinary("Password", bytes))
        return true;
    ShowError(RegistrySection, "msgErrorFailToSave");
    return false;
}

bool TConfig::WriteAutoPassword(std::string_view password) const {
    const std::optional<std::string> value = EncodeAutoPassword(password);
    if (!value) {
        // Too long to be read back: store none rather than keep an old password, and say so.
        ShowError(RegistrySection, "msgErrorFailToSave");
        // The clearing write's own result is not checked; the error has already been shown.
        TRegistry registry;
        if (registry.OpenKey(VorkeyRegistryKey, true))
            registry.WriteBinary("Password", std::string(1, '\0'));
        return false;
    }
    return StorePassword(*value);
}

// Stores the same one-byte value that reads back as no password.
bool TConfig::ClearAutoPassword() const {
    return StorePassword(std::string(1, '\0'));
}

bool TConfig::IsAutoStart() const {
    return AutoStartEntryExists();
}

bool TConfig::SetAutoStart() const {
    // programFile_ lets a caller name the program file; otherwise the running program's file is
    // used, and an empty name counts as a failure.
    const std::string programFile = programFile_.empty() ? CurrentProgramFile() : programFile_;
    if (!programFile.empty() && WriteAutoStartEntry(programFile))
        return true;
    ShowError(ConfigSection, "msgErrorFailToSave");
    return false;
}

bool TConfig::RemoveAutoStart() const {
    // Only the removal's failure is reported.
    if (RemoveAutoStartEntry())
        return true;
    ShowError(ConfigSection, "msgErrorFailToSave");
    return false;
}
