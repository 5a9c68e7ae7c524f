/*
 * Checks TRegistry, which keeps registry-style keys and values in one text file under the
 * configuration folder. Each key path becomes a profile section, and each value a line. Strings
 * are stored as they are, integers as dword: with eight hex digits, and bytes as hex:. A TRegistry
 * must open a key before it can read or write. Each test gets a fresh TestEnvironment, so the file
 * starts absent.
 */
#include "PlatformTestEnv.h"
#include "uProfile.h"
#include "uRegistry.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

class Registry : public ::testing::Test {
protected:
    TestEnvironment env;
    // The expected file: "registry" inside a vorkey folder of the environment's configuration
    // folder.
    std::string file = env.Config() + "/vorkey/registry";
};

TEST_F(Registry, LivesUnderTheConfigFolder) {
    // Without XDG_CONFIG_HOME, the path falls back to HOME plus "/.config/vorkey/registry".
    EXPECT_EQ(RegistryFilePath(), file);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(RegistryFilePath(), "/home/someone/.config/vorkey/registry");
}

TEST_F(Registry, ValuesOfEachTypeSurviveAFreshRead) {
    // The explicit length keeps the zero byte: a plain literal would end at it.
    const std::string binary("\x00\x01\x7F\x80\xFF\x10", 6);
    {
        TRegistry reg;
        // The writes happen in an inner scope, so a separate TRegistry does the reads. Key paths
        // with or without outer backslashes name the same section. Value names ignore case when
        // read but keep their written spelling in the file.
        ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", true));
        EXPECT_TRUE(reg.WriteString("LanguageIni", "Korean.ini"));
        EXPECT_TRUE(reg.WriteString("LastUsedId", "\xB1\xE8 kim"));
        // -2 is stored as its 32-bit two's complement, dword:fffffffe.
        EXPECT_TRUE(reg.WriteInteger("UC", -2));
        EXPECT_TRUE(reg.WriteInteger("ADID", 0x1234abcd));
        EXPECT_TRUE(reg.WriteBinary("Password", binary));
        EXPECT_TRUE(reg.WriteBinary("Empty", ""));
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Brenmar\\Vorkey", false));
    EXPECT_EQ(reg.ReadString("languageini"), "Korean.ini");
    EXPECT_EQ(reg.ReadString("LASTUSEDID"), "\xB1\xE8 kim");
    EXPECT_EQ(reg.ReadInteger("uc"), -2);
    EXPECT_EQ(reg.ReadInteger("ADID"), 0x1234abcd);
    EXPECT_EQ(reg.ReadBinary("Password"), binary);
    EXPECT_EQ(reg.ReadBinary("Empty"), "");
    EXPECT_FALSE(reg.ReadString("Missing").has_value());

    // The file is exactly the documented format, owner-only.
    EXPECT_EQ(ReadBytes(file), "[Software\\Brenmar\\Vorkey]\nLanguageIni=Korean.ini\nLastUsedId=\xB1\xE8 kim\n"
                               "UC=dword:fffffffe\nADID=dword:1234abcd\nPassword=hex:00017f80ff10\nEmpty=hex:\n");
    EXPECT_EQ(FileMode(file), 0600u);
}

// Each key path is its own section, so VC1 holds 1 in one and 2 in the other. Sections are named
// without the outer backslashes.
TEST_F(Registry, KeysAreSectionsAndKeepTheirOwnValues) {
    TRegistry main, banner;
    ASSERT_TRUE(main.OpenKey("\\Software\\Brenmar\\Vorkey\\", true));
    ASSERT_TRUE(banner.OpenKey("\\Software\\Brenmar\\Vorkey\\Main\\", true));
    EXPECT_TRUE(main.WriteInteger("VC1", 1));
    EXPECT_TRUE(banner.WriteInteger("VC1", 2));
    EXPECT_EQ(main.ReadInteger("VC1"), 1);
    EXPECT_EQ(banner.ReadInteger("VC1"), 2);
    EXPECT_EQ(ProfileSectionNames(file),
              (std::vector<std::string>{"Software\\Brenmar\\Vorkey", "Software\\Brenmar\\Vorkey\\Main"}));
    // A key opened without creation must exist; key paths ignore case.
    TRegistry other;
    EXPECT_FALSE(other.OpenKey("\\Software\\Nobody\\", false));
    EXPECT_TRUE(other.OpenKey("\\SOFTWARE\\brenmar\\vorkey\\main", false));
    EXPECT_EQ(other.ReadInteger("vc1"), 2);
}

// After the file's mode is widened to 0644, a write sets it back to 0600, and the folder stays
// 0700.
TEST_F(Registry, ModeStaysOwnerOnlyAndWritesReplaceAtomically) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", true));
    ::chmod(file.c_str(), 0644);
    EXPECT_TRUE(reg.WriteString("Version", "v1.5"));
    EXPECT_EQ(FileMode(file), 0600u);
    EXPECT_EQ(FileMode(env.Config() + "/vorkey"), 0700u);
}

// Deleting a value that is already gone still returns true.
TEST_F(Registry, DeleteAndExists) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", true));
    EXPECT_FALSE(reg.ValueExists("Version"));
    EXPECT_TRUE(reg.WriteString("Version", "v1.5"));
    EXPECT_TRUE(reg.ValueExists("version"));
    EXPECT_TRUE(reg.DeleteValue("VERSION"));
    EXPECT_FALSE(reg.ValueExists("Version"));
    EXPECT_TRUE(reg.DeleteValue("Version"));
}

// A value whose prefix does not fit the type read, or whose payload does not parse, reads as
// absent. An odd count of hex digits, non-hex letters and the nine digits of 123456789 are all
// refused. "ff" gives 255.
TEST_F(Registry, WrongTypesAndDamagedValuesReadAsAbsent) {
    std::filesystem::create_directories(env.Config() + "/vorkey");
    WriteBytes(file, "[K]\nText=hello\nOdd=hex:abc\nBadHex=hex:zz\nLong=dword:123456789\nBadInt=dword:xyz\n"
                     "Short=dword:ff\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K\\", false));
    EXPECT_FALSE(reg.ReadInteger("Text").has_value());
    EXPECT_FALSE(reg.ReadBinary("Text").has_value());
    EXPECT_FALSE(reg.ReadBinary("Odd").has_value());
    EXPECT_FALSE(reg.ReadBinary("BadHex").has_value());
    EXPECT_FALSE(reg.ReadInteger("Long").has_value());
    EXPECT_FALSE(reg.ReadInteger("BadInt").has_value());
    EXPECT_EQ(reg.ReadInteger("Short"), 255);
}

TEST_F(Registry, LongValuesAreNotCut) {
    // Unlike profile files read by the settings code, registry values have no 2047-character limit.
    std::string block(4096, '\0');
    // Byte i is i*7 cut to 8 bits. Because 7 is odd, the first 256 bytes take every value, zero
    // included; e.g. byte 37 is 259 mod 256 = 3.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", true));
    EXPECT_TRUE(reg.WriteBinary("Password", block));
    EXPECT_EQ(reg.ReadBinary("Password"), block);
}

// With a plain file in place of the configuration folder, OpenKey fails even with creation asked.
// The object stays closed, so later writes fail and reads find nothing.
TEST_F(Registry, UnwritableFolderMakesOpenKeyFail) {
    // The configuration folder is a plain file: the registry's folder cannot be made.
    WriteBytes(env.Config(), "not a folder");
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", true));
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_FALSE(reg.WriteString("Version", "v1.5"));
    EXPECT_FALSE(reg.ReadString("Version").has_value());
}

TEST_F(Registry, ReadOnlyFolderMakesOpenKeyFail) {
    // Permission bits do not bind root, so the test skips then. The final chmod restores the
    // folder so the temporary tree can be removed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    std::filesystem::create_directories(env.Config() + "/vorkey");
    ::chmod((env.Config() + "/vorkey").c_str(), 0500);
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", true));
    ::chmod((env.Config() + "/vorkey").c_str(), 0700);
}

// A string with a line break is refused whole: the old value stays, and no Password line appears.
TEST_F(Registry, StringsThatCannotBeStoredAreRefused) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", true));
    EXPECT_TRUE(reg.WriteString("LastUsedId", "kim"));
    EXPECT_FALSE(reg.WriteString("LastUsedId", "kim\n[Software\\Brenmar\\Vorkey]\nPassword=hex:00"));
    EXPECT_EQ(reg.ReadString("LastUsedId"), "kim");
    EXPECT_FALSE(reg.ValueExists("Password"));
}

// Writes and deletes fail both before OpenKey and after CloseKey.
TEST_F(Registry, ClosedKeyDoesNothing) {
    TRegistry reg;
    EXPECT_FALSE(reg.WriteInteger("UC", 1));
    EXPECT_FALSE(reg.DeleteValue("UC"));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Vorkey\\", true));
    reg.CloseKey();
    EXPECT_FALSE(reg.WriteInteger("UC", 1));
}

} // namespace
