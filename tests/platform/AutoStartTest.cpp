/*
 * Checks the autostart entry helpers against a temporary configuration folder. The entry path sits
 * in its autostart folder. Writing creates or replaces a single desktop entry, whose Type and Exec
 * are read back through ProfileTextRead. Removing succeeds even when there is nothing to remove,
 * and a blocked folder makes writing fail. Further tests check how a program path is quoted and
 * escaped for Exec, and that the current program file resolves to the running executable.
 */
#include "PlatformTestEnv.h"
#include "uAutoStart.h"
#include "uProfileText.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(AutoStart, EntryIsWrittenAndRemoved) {
    TestEnvironment env;
    const std::string path = env.Config() + "/autostart/vorkey.desktop";
    EXPECT_EQ(AutoStartEntryPath(), path);
    EXPECT_FALSE(AutoStartEntryExists());
    EXPECT_TRUE(RemoveAutoStartEntry()); // nothing to remove is not a failure

    ASSERT_TRUE(WriteAutoStartEntry("/opt/vorkey/bin/vorkey"));
    EXPECT_TRUE(AutoStartEntryExists());
    const std::string entry = ReadBytes(path);
    EXPECT_EQ(ProfileTextRead(entry, "Desktop Entry", "Type"), "Application");
    EXPECT_EQ(ProfileTextRead(entry, "Desktop Entry", "Exec"), "/opt/vorkey/bin/vorkey");

    // Writing again replaces the one entry.
    ASSERT_TRUE(WriteAutoStartEntry("/usr/bin/vorkey"));
    EXPECT_EQ(ProfileTextRead(ReadBytes(path), "Desktop Entry", "Exec"), "/usr/bin/vorkey");
    int entries = 0;
    // Counts every item in the autostart folder, so a second write that left a new file beside the
    // first would give 2.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(env.Config() + "/autostart"))
        ++entries;
    EXPECT_EQ(entries, 1);

    EXPECT_TRUE(RemoveAutoStartEntry());
    EXPECT_FALSE(AutoStartEntryExists());
}

TEST(AutoStart, UnwritableFolderFails) {
    TestEnvironment env;
    // A plain file where the configuration folder belongs means no autostart folder can be made
    // beneath it.
    WriteBytes(env.Config(), "not a folder");
    EXPECT_FALSE(WriteAutoStartEntry("/usr/bin/vorkey"));
    EXPECT_FALSE(AutoStartEntryExists());
}

TEST(AutoStart, ExecValueQuotesAndEscapes) {
    const struct {
        std::string file, exec;
    } cases[] = {
        {"/usr/bin/vorkey", "/usr/bin/vorkey"},
        {"/home/kim/My Programs/vorkey", "\"/home/kim/My Programs/vorkey\""},
        {"/opt/a\"b/vorkey", "\"/opt/a\\\\\"b/vorkey\""},
        {"/opt/$x`y/vorkey", "\"/opt/\\\\$x\\\\`y/vorkey\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/vorkey", "/opt/100%%/vorkey"},
        {"/opt/\xED\x95\x9C/vorkey", "/opt/\xED\x95\x9C/vorkey"},
    };
    // The expected values carry two levels of escaping, so one backslash of the path appears as
    // four in the source; a percent sign is doubled but alone needs no quotes.
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecValue(c.file), c.exec) << c.file;
}

TEST(AutoStart, CurrentProgramFileIsThisExecutable) {
    std::error_code ec;
    // /proc/self/exe links to the running binary; canonical on both sides removes differences of
    // symlinks and relative parts.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(std::filesystem::canonical(CurrentProgramFile()), std::filesystem::canonical(exe));
}

} // namespace
