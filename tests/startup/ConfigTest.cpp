/*
 * Tests TConfig. It keeps a user's settings in Vorkey.ini under a section named by the user ID.
 * Program-wide values (language file, last-used ID, version, automatic-login password) go to a
 * registry file under the config folder, and autostart is an entry in the autostart folder. The
 * fixture makes a fresh home with an empty ini, sets the user ID to kim and records messages
 * instead of showing them. It also gives TConfig a FixedWindow, so saved window positions come
 * from the window rather than the record. Shown reports what one call showed, so each test checks
 * that exactly one message or none appeared.
 */
#include "../platform/PlatformTestEnv.h"
#include "uAutoStart.h"
#include "uCaption.h"
#include "uConfig.h"
#include "uKiv.h"
#include "uMessageService.h"
#include "uProfileText.h"
#include "uRegistry.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Fixed numbers, with a negative left edge, that differ from Unusual's 1, 2, 3, so tests can tell
// which source a saved or loaded place came from.
class FixedWindow : public WindowPlacement {
public:
    int Top() const override { return 120; }
    int Left() const override { return -40; }
    int Width() const override { return 232; }
};

class Config : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageService(&messages);
        std::filesystem::create_directories(env.Home());
        // An ini file must exist: LoadConfig and SaveConfig fail with a message when it is
        // missing.
        WriteBytes(ini, "");
        state.UserInfo.Id = "kim";
    }
    void TearDown() override { SetMessageService(nullptr); }

    // The one message shown since the last call, as "section/key/flags"; "" when none, "many" for more.
    std::string Shown() {
        std::string seen;
        if (messages.shown.size() == 1)
            seen =
                messages.shown[0].section + "/" + messages.shown[0].key + "/" + std::to_string(messages.shown[0].flags);
        else if (messages.shown.size() > 1)
            seen = "many";
        messages.shown.clear();
        return seen;
    }
    std::string Registry() const { return ReadBytes(env.Config() + "/vorkey/registry"); }
    // A plain file where the config folder should be makes every registry open fail, and any
    // autostart write under that folder too.
    void BlockRegistry() const { WriteBytes(env.Config(), "not a folder"); }

    TestEnvironment env;
    std::string ini = env.Home() + "Vorkey.ini";
    MessageRecorder messages;
    LoginState state;
    FixedWindow window;
    // Declared after state and window, so both are constructed before config is given them.
    TConfig config{state, &window};
};

// Every field differs from its default, so a check can tell which fields a call reset and which it
// kept.
RecConfig Unusual() {
    RecConfig r;
    r.AutoExit = true;
    r.CreateBackup = false;
    r.StayOnTop = false;
    r.Automatic = false;
    r.Login = false;
    r.AutoFill = true;
    r.AutoExitTime = 999;
    r.WinPosTop = 1;
    r.WinPosLeft = 2;
    r.WinPosWidth = 3;
    r.Name = "\xB1\xE8\xC3\xB6\xBC\xF6";
    r.DefaultUrl = "http://example.org/start";
    r.SaveFolder = "/data/vorkey/";
    return r;
}

// The save folder is expected under the given home, and the window place is FixedWindow's 120,
// -40, 232 rather than anything in the record.
void ExpectDefaults(const RecConfig& r, const std::string& home) {
    EXPECT_FALSE(r.AutoExit);
    EXPECT_EQ(r.AutoExitTime, 60);
    EXPECT_EQ(r.DefaultUrl, "http://www.vorkey.example/");
    EXPECT_TRUE(r.Automatic);
    EXPECT_TRUE(r.Login);
    EXPECT_FALSE(r.AutoFill);
    EXPECT_TRUE(r.CreateBackup);
    EXPECT_TRUE(r.StayOnTop);
    EXPECT_EQ(r.SaveFolder, home + "UserData/");
    EXPECT_EQ(r.WinPosTop, 120);
    EXPECT_EQ(r.WinPosLeft, -40);
    EXPECT_EQ(r.WinPosWidth, 232);
}

TEST_F(Config, SetDefaultKeepsTheName) {
    RecConfig r = Unusual();
    config.SetDefault(r);
    ExpectDefaults(r, env.Home());
    EXPECT_EQ(r.Name, "\xB1\xE8\xC3\xB6\xBC\xF6");
}

TEST_F(Config, UserSectionWithoutKeysLoadsDefaultsWithTheWindowsPlace) {
    // [KIM] matches user kim without regard to case, and keys in another section are ignored. A
    // section with no keys loads every default, Name included as empty.
    WriteBytes(ini, "[other]\nAutoExit=1\n[KIM]\n");
    RecConfig r = Unusual();
    ASSERT_TRUE(config.LoadConfig(r));
    ExpectDefaults(r, env.Home());
    EXPECT_EQ(r.Name, "");
    EXPECT_EQ(Shown(), "");
}

TEST_F(Config, LoadReadsEveryKey) {
    // CRLF line ends and spaces around keys and values are accepted; the space after the name
    // bytes is dropped on reading.
    WriteBytes(ini, "[kim]\r\nName = \xB1\xE8 \r\nAutoExit=1\r\nAutoExitTime=15\r\nDefaultUrl=http://a.example/\r\n"
                    "Automatic=0\r\nLogin=0\r\nAutoFill=2\r\nCreateBackup=0\r\nStayOnTop=0\r\n"
                    "SaveFolder=/srv/data/\r\nWinPosTop=-5\r\nWinPosLeft=7\r\nWinPosWidth=300\r\n");
    RecConfig r;
    ASSERT_TRUE(config.LoadConfig(r));
    EXPECT_EQ(r.Name, "\xB1\xE8");
    EXPECT_TRUE(r.AutoExit);
    EXPECT_EQ(r.AutoExitTime, 15);
    EXPECT_EQ(r.DefaultUrl, "http://a.example/");
    EXPECT_FALSE(r.Automatic);
    EXPECT_FALSE(r.Login);
    EXPECT_TRUE(r.AutoFill); // any number but 0 is true
    EXPECT_FALSE(r.CreateBackup);
    EXPECT_FALSE(r.StayOnTop);
    EXPECT_EQ(r.SaveFolder, "/srv/data/");
    EXPECT_EQ(r.WinPosTop, -5);
    EXPECT_EQ(r.WinPosLeft, 7);
    EXPECT_EQ(r.WinPosWidth, 300);
}

TEST_F(Config, SaveWritesTheKeysInOrderWithTheWindowsPlace) {
    WriteBytes(ini, "; users\n[lee]\nName=Lee\n");
    const RecConfig r = Unusual(); // holds position 1, 2, 3; the window is elsewhere
    ASSERT_TRUE(config.SaveConfig(r));
    // SaveConfig appends the new section after the existing text, keeps the comment, writes
    // booleans as 0 or 1, and takes the window place from the window, not the record.
    EXPECT_EQ(ReadBytes(ini),
              "; users\n[lee]\nName=Lee\n[kim]\nName=\xB1\xE8\xC3\xB6\xBC\xF6\nAutoExit=1\n"
              "AutoExitTime=999\nAutomatic=0\nLogin=0\nAutoFill=1\nDefaultUrl=http://example.org/start\n"
              "CreateBackup=0\nStayOnTop=0\nSaveFolder=/data/vorkey/\nWinPosTop=120\n"
              "WinPosLeft=-40\nWinPosWidth=232\n");
    RecConfig back;
    ASSERT_TRUE(config.LoadConfig(back));
    EXPECT_EQ(back.Name, r.Name);
    EXPECT_EQ(back.AutoExitTime, 999);
    EXPECT_TRUE(back.AutoFill);
    EXPECT_FALSE(back.CreateBackup);
    EXPECT_EQ(back.WinPosLeft, -40);
    EXPECT_EQ(Shown(), "");
}

TEST_F(Config, WithoutWindowThePlaceComesFromTheRecord) {
    // With no window given, the record's own place, 1, 2, 3, is what is saved and read back.
    TConfig noWindow(state);
    ASSERT_TRUE(noWindow.SaveConfig(Unusual()));
    RecConfig r;
    ASSERT_TRUE(noWindow.LoadConfig(r));
    EXPECT_EQ(r.WinPosTop, 1);
    EXPECT_EQ(r.WinPosLeft, 2);
    EXPECT_EQ(r.WinPosWidth, 3);
}

TEST_F(Config, MissingSettingsFileShowsFailToLoadAndChangesNothing) {
    std::filesystem::remove(ini);
    RecConfig r = Unusual();
    // Loading from a missing file fails with a message and leaves the record as it was.
    EXPECT_FALSE(config.LoadConfig(r));
    EXPECT_EQ(Shown(), "TConfig/msgErrorFailToLoad/16");
    EXPECT_EQ(r.AutoExitTime, 999);
    EXPECT_EQ(r.WinPosTop, 1);
    EXPECT_EQ(r.Name, Unusual().Name);

    // Saving reports the same load failure and does not create the file.
    EXPECT_FALSE(config.SaveConfig(r));
    EXPECT_EQ(Shown(), "TConfig/msgErrorFailToLoad/16");
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(Config, FailedSaveKeepsTheOldSettingsWhole) {
    const std::string before = "[kim]\nName=Kim\nAutoExit=0\n";
    WriteBytes(ini, before);
    RecConfig r = Unusual();
    r.SaveFolder = "/tmp/odd\nAutoExit=1/"; // a folder name with a line break cannot be stored
    EXPECT_FALSE(config.SaveConfig(r));
    EXPECT_EQ(Shown(), "TConfig/msgErrorFailToSave/16");
    // The rejected value leaves the file byte for byte as it was, not partly written.
    EXPECT_EQ(ReadBytes(ini), before);
}

TEST_F(Config, LanguageIni) {
    EXPECT_EQ(config.ReadLanguageIni(), ""); // absent value
    state.LanguageIniName = "English.ini";
    EXPECT_TRUE(config.WriteLanguageIni());
    EXPECT_EQ(config.ReadLanguageIni(), "English.ini");
    // An empty stored value reads as empty, not as the Korean default.
    state.LanguageIniName = "";
    EXPECT_TRUE(config.WriteLanguageIni());
    EXPECT_EQ(config.ReadLanguageIni(), "");
    EXPECT_EQ(Shown(), "");
    // The registry file is a text profile whose section is the key path and whose values are
    // key=value lines.
    EXPECT_EQ(Registry(), "[Software\\Brenmar\\Vorkey]\nLanguageIni=\n");
}

TEST_F(Config, LastUsedIdAndVersion) {
    EXPECT_EQ(config.ReadLastUsedId(), "");
    // An ID with non-ASCII bytes is stored and read back unchanged.
    state.UserInfo.Id = "\xB1\xE8user";
    EXPECT_TRUE(config.WriteLastUsedId());
    EXPECT_TRUE(config.WriteVersion());
    EXPECT_EQ(config.ReadLastUsedId(), "\xB1\xE8user");
    EXPECT_EQ(Shown(), "");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", false));
    EXPECT_EQ(reg.ReadString("Version"), "v1.5");
}

TEST_F(Config, UnreachableRegistryShowsItsMessages) {
    // With the registry blocked, reads fall back to a value (Korean.ini for the language, empty
    // for the ID), and writes return false. Automatic-login password calls report under TRegistry
    // rather than TConfig. Checking or removing autostart shows nothing, and removal still returns
    // true.
    BlockRegistry();
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"ReadLanguageIni", [&] { EXPECT_EQ(config.ReadLanguageIni(), "Korean.ini"); },
         "TConfig/msgErrorFailToLoad/16"},
        {"ReadLastUsedId", [&] { EXPECT_EQ(config.ReadLastUsedId(), ""); }, "TConfig/msgErrorFailToLoad/16"},
        {"WriteLanguageIni", [&] { EXPECT_FALSE(config.WriteLanguageIni()); }, "TConfig/msgErrorFailToSave/16"},
        {"WriteLastUsedId", [&] { EXPECT_FALSE(config.WriteLastUsedId()); }, "TConfig/msgErrorFailToSave/16"},
        {"WriteVersion", [&] { EXPECT_FALSE(config.WriteVersion()); }, "TConfig/msgErrorFailToSave/16"},
        {"ReadAutoPassword", [&] { EXPECT_EQ(config.ReadAutoPassword(), ""); }, "TRegistry/msgErrorFailToSave/16"},
        {"WriteAutoPassword", [&] { EXPECT_FALSE(config.WriteAutoPassword("pw")); }, "TRegistry/msgErrorFailToSave/16"},
        {"ClearAutoPassword", [&] { EXPECT_FALSE(config.ClearAutoPassword()); }, "TRegistry/msgErrorFailToSave/16"},
        {"SetAutoStart", [&] { EXPECT_FALSE(config.SetAutoStart()); }, "TConfig/msgErrorFailToSave/16"},
        {"IsAutoStart", [&] { EXPECT_FALSE(config.IsAutoStart()); }, ""},
        {"RemoveAutoStart", [&] { EXPECT_TRUE(config.RemoveAutoStart()); }, ""},
    };
    config.SetProgramFile("/usr/bin/vorkey");
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(Shown(), c.message) << c.what;
    }
}

// Non-ASCII bytes, an embedded zero byte and a 300-character text all round-trip. Clearing stores
// a single zero byte, which reads back as no password.
TEST_F(Config, AutoPasswordRoundTripsAndClears) {
    EXPECT_EQ(config.ReadAutoPassword(), ""); // none stored yet
    for (const std::string& password :
         {std::string("secret"), std::string("\xBA\xF1\xB9\xD0 pass"), std::string("a\0b", 3), std::string(300, 'x')}) {
        ASSERT_TRUE(config.WriteAutoPassword(password));
        EXPECT_EQ(config.ReadAutoPassword(), password);
    }
    EXPECT_TRUE(config.ClearAutoPassword());
    EXPECT_EQ(config.ReadAutoPassword(), "");
    EXPECT_EQ(ProfileTextRead(Registry(), "Software\\Brenmar\\Vorkey", "Password"), "hex:00");
    EXPECT_EQ(Shown(), "");
}

TEST_F(Config, StoredPasswordIsSizeThenTheCodedBlock) {
    ASSERT_TRUE(config.WriteAutoPassword("hunter2"));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", false));
    const std::string value = reg.ReadBinary("Password").value();
    ASSERT_GT(value.size(), 8u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    // The stored value starts with a four-byte little-endian size S followed by S bytes of coded
    // block, so the whole value is S + 4 bytes long.
    const std::uint32_t size = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    EXPECT_EQ(size + 4, value.size());
    // The block records the plain text's length, 7 for "hunter2".
    EXPECT_EQ(TKIV::StoredLength(bytes + 4, size), 7u);
    char decoded[64] = {};
    TKIV kiv;
    // Decoding with the right key puts the text in the first 7 bytes; a different key makes Decode
    // return a negative value.
    EXPECT_EQ(kiv.Decode(bytes + 4, size, decoded, sizeof decoded, "Tolvance'sTrail"), 7 + 20);
    EXPECT_EQ(std::string(decoded, 7), "hunter2");
    EXPECT_LT(kiv.Decode(bytes + 4, size, decoded, sizeof decoded, "another key"), 0);
}

TEST_F(Config, DamagedStoredPasswordReadsAsNone) {
    // Values a damaged or hand-edited registry may hold; none may be read past its end.
    std::string block(AutoPasswordBufferSize + 4, 'A');
    block[0] = static_cast<char>(0x00);
    block[1] = static_cast<char>(0x10); // S = 4096: with S itself, one more than the buffer holds
    block[2] = block[3] = 0;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", true));
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"empty binary", [&] { return reg.WriteBinary("Password", ""); }},
        {"S cut short", [&] { return reg.WriteBinary("Password", std::string("\x05\x00", 2)); }},
        {"S beyond the value", [&] { return reg.WriteBinary("Password", std::string("\xFF\xFF\xFF\xFF\x01\x02", 6)); }},
        {"block of garbage",
         [&] { return reg.WriteBinary("Password", std::string("\x06\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF", 10)); }},
        {"longer than the buffer", [&] { return reg.WriteBinary("Password", block); }},
        {"not binary", [&] { return reg.WriteString("Password", "secret"); }},
    };
    // Every damaged form reads back as no password and shows no message.
    for (const auto& [what, store] : cases) {
        ASSERT_TRUE(store()) << what;
        EXPECT_EQ(config.ReadAutoPassword(), "") << what;
    }
    EXPECT_EQ(Shown(), "");
}

TEST_F(Config, PasswordTooLongToReadBackIsNotStored) {
    std::string noise(5000, '\0');
    // Index times 7919 modulo 251 gives bytes with no long runs; for example index 1 gives 138.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 7919 % 251);
    // Noise does not code into the buffer; a long run of one letter codes small, but does not decode
    // into the buffer.
    for (const std::string& password : {noise, std::string(AutoPasswordBufferSize + 1, 'a')}) {
        ASSERT_TRUE(config.WriteAutoPassword("old"));
        // Discards any message from the write of "old", so only the rejected write's message is
        // checked.
        Shown();
        // A password that would not read back is refused with TRegistry's save message, and the
        // old stored one is gone as well.
        EXPECT_FALSE(config.WriteAutoPassword(password)) << password.size();
        EXPECT_EQ(Shown(), "TRegistry/msgErrorFailToSave/16");
        EXPECT_EQ(config.ReadAutoPassword(), ""); // not the old one either
    }
    // Exactly AutoPasswordBufferSize characters is the longest password that is accepted and read
    // back.
    const std::string longest(AutoPasswordBufferSize, 'a');
    EXPECT_TRUE(config.WriteAutoPassword(longest));
    EXPECT_EQ(config.ReadAutoPassword(), longest);
}

TEST_F(Config, AutoStart) {
    config.SetProgramFile("/opt/Vorkey Apps/vorkey");
    EXPECT_FALSE(config.IsAutoStart());
    EXPECT_TRUE(config.SetAutoStart());
    // A second SetAutoStart succeeds and still leaves a single entry in the folder.
    EXPECT_TRUE(config.SetAutoStart());
    EXPECT_TRUE(config.IsAutoStart());
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(env.Config() + "/autostart"))
        ++entries;
    EXPECT_EQ(entries, 1);
    // The path is quoted in Exec because it contains a space.
    EXPECT_EQ(ProfileTextRead(ReadBytes(AutoStartEntryPath()), "Desktop Entry", "Exec"), "\"/opt/Vorkey Apps/vorkey\"");

    EXPECT_TRUE(config.RemoveAutoStart());
    EXPECT_FALSE(config.IsAutoStart());
    // Removing autostart when it is already off still returns true.
    EXPECT_TRUE(config.RemoveAutoStart()); // off when off
    EXPECT_EQ(Shown(), "");
}

TEST_F(Config, AutoStartUsesTheRunningProgramByDefault) {
    TConfig plain(state);
    ASSERT_TRUE(plain.SetAutoStart());
    const std::string exec = ProfileTextRead(ReadBytes(AutoStartEntryPath()), "Desktop Entry", "Exec").value();
    std::error_code ec;
    // Without SetProgramFile the entry runs the current executable; canonical paths are compared
    // so that links and relative forms do not matter.
    EXPECT_EQ(std::filesystem::canonical(exec, ec), std::filesystem::canonical("/proc/self/exe", ec));
}

} // namespace
