#include "uConfig.h"

#include "uAutoStart.h"
#include "uCaption.h"
#include "uFileBytes.h"
#include "uKiv.h"
#include "uProfile.h"
#include "uProfileText.h"
#include "uProgramHome.h"
#include "uRegistry.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace {

constexpr int ErrorFlags = 16;
constexpr std::string_view ConfigSection = "TConfig";
constexpr std::string_view RegistrySection = "TRegistry";

void ShowError(std::string_view section, std::string_view key) {
    MsgBox(section, key, ErrorFlags);
}

std::string Flag(bool value) {
    return value ? "1" : "0";
}

std::uint32_t ReadLE32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteLE32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

TConfig::TConfig(LoginState& state, const WindowPlacement* window) : state_(state), window_(window) {}

std::string TConfig::SettingsFilePath() {
    return ProgramHome() + "Vorkey.ini";
}

int TConfig::WindowTop(const RecConfig& config) const {
    return window_ != nullptr ? window_->Top() : config.WinPosTop;
}

int TConfig::WindowLeft(const RecConfig& config) const {
    return window_ != nullptr ? window_->Left() : config.WinPosLeft;
}

int TConfig::WindowWidth(const RecConfig& config) const {
    return window_ != nullptr ? window_->Width() : config.WinPosWidth;
}

void TConfig::SetDefault(RecConfig& config) const {
    config.AutoExit = false;
    config.AutoExitTime = 60;
    config.DefaultUrl = std::string(DefaultHomePage);
    config.Automatic = true;
    config.Login = true;
    config.AutoFill = false;
    config.CreateBackup = true;
    config.StayOnTop = true;
    config.SaveFolder = ProgramHome() + "UserData/";
    config.WinPosTop = WindowTop(config);
    config.WinPosLeft = WindowLeft(config);
    config.WinPosWidth = WindowWidth(config);
}

bool TConfig::LoadConfig(RecConfig& config) const {
    const std::string file = SettingsFilePath();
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
        return "Korean.ini";
    }
    return registry.ReadString("LanguageIni").value_or("");
}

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

std::string TConfig::ReadAutoPassword() const {
    std::array<unsigned char, AutoPasswordBufferSize> buffer{};
    TRegistry registry;
    if (!registry.OpenKey(VorkeyRegistryKey, true)) {
        ShowError(RegistrySection, "msgErrorFailToSave");
        return {};
    }
    const std::optional<std::string> stored = registry.ReadBinary("Password");
    // A value that does not fit the buffer cannot be read; it counts as no password.
    if (!stored || stored->size() > buffer.size())
        return {};
    std::memcpy(buffer.data(), stored->data(), stored->size());
    const std::uint32_t size = ReadLE32(buffer.data());
    if (size == 0)
        return {};
    // The coded block must lie inside what was stored; a damaged length reads as no password.
    if (stored->size() < 4 || size > stored->size() - 4)
        return {};
    std::array<unsigned char, AutoPasswordBufferSize> decoded{};
    TKIV kiv;
    if (kiv.Decode(buffer.data() + 4, size, decoded.data(), decoded.size(), AutoPasswordKey) < 0)
        return {};
    const std::uint32_t length = TKIV::StoredLength(buffer.data() + 4, size);
    return std::string(reinterpret_cast<const char*>(decoded.data()), length);
}

bool TConfig::StorePassword(std::string_view bytes) const {
    TRegistry registry;
    if (registry.OpenKey(VorkeyRegistryKey, true) && registry.WriteBinary("Password", bytes))
        return true;
    ShowError(RegistrySection, "msgErrorFailToSave");
    return false;
}

bool TConfig::WriteAutoPassword(std::string_view password) const {
    // S and the coded block together must fit the buffer they are read back into.
    std::array<unsigned char, AutoPasswordBufferSize> value{};
    TKIV kiv;
    const int size = kiv.Encode(static_cast<std::uint32_t>(password.size()), password.data(), AutoPasswordKey,
                                value.data() + 4, value.size() - 4);
    if (size < 0) {
        // Too long to be read back: store none rather than keep an old password, and say so.
        ShowError(RegistrySection, "msgErrorFailToSave");
        TRegistry registry;
        if (registry.OpenKey(VorkeyRegistryKey, true))
            registry.WriteBinary("Password", std::string(1, '\0'));
        return false;
    }
    WriteLE32(value.data(), static_cast<std::uint32_t>(size));
    return StorePassword(
        std::string_view(reinterpret_cast<const char*>(value.data()), static_cast<std::size_t>(size) + 4));
}

bool TConfig::ClearAutoPassword() const {
    return StorePassword(std::string(1, '\0'));
}

bool TConfig::IsAutoStart() const {
    return AutoStartEntryExists();
}

bool TConfig::SetAutoStart() const {
    const std::string programFile = programFile_.empty() ? CurrentProgramFile() : programFile_;
    if (!programFile.empty() && WriteAutoStartEntry(programFile))
        return true;
    ShowError(ConfigSection, "msgErrorFailToSave");
    return false;
}

bool TConfig::RemoveAutoStart() const {
    if (RemoveAutoStartEntry())
        return true;
    ShowError(ConfigSection, "msgErrorFailToSave");
    return false;
}
