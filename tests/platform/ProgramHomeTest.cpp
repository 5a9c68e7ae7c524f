/*
 * Checks where the program's home folder lies and how it is built. ProgramHome derives the path
 * from environment variables, and PrepareProgramHome lays out the shipped files only when the home
 * folder does not exist yet. Each test starts from a TestEnvironment, whose Home() is the default
 * path expected.
 */
#include "PlatformTestEnv.h"
#include "uProgramHome.h"
#include "uShippedResources.h"

#include <QFile>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

// Lists every entry under `folder` recursively, relative to it, with folders marked by a trailing
// /. A set compare then checks the whole tree, e.g. "Language/" beside "Language/English.ini".
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(std::filesystem::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : ""));
    return names;
}

// The precedence is: VORKEY_HOME plus a final /; else an absolute XDG_DATA_HOME plus "/vorkey/";
// else HOME plus "/.local/share/vorkey/". HelpPagePath follows the same home.
TEST(ProgramHomePath, FollowsTheEnvironment) {
    TestEnvironment env;
    EXPECT_EQ(ProgramHome(), env.Home());
    ::setenv("VORKEY_HOME", "/srv/vorkey", 1);
    EXPECT_EQ(ProgramHome(), "/srv/vorkey/");

    ::unsetenv("VORKEY_HOME");
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(ProgramHome(), "/data/vorkey/");
    // A relative XDG_DATA_HOME is not a valid setting and is ignored.
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ProgramHome(), "/home/someone/.local/share/vorkey/");
    EXPECT_EQ(HelpPagePath(), "/home/someone/.local/share/vorkey/vorkey_help.html");
    ::unsetenv("XDG_DATA_HOME");
}

// A first start yields exactly this tree: an empty settings file, an empty UserData folder, two
// language files, three pictures and the help page. The home and UserData are owner-only (0700).
TEST(ProgramHomeLayout, FirstStartLaysOutTheShippedFiles) {
    TestEnvironment env;
    ASSERT_TRUE(PrepareProgramHome());
    const std::string home = env.Home();
    EXPECT_EQ(Listing(home),
              (std::set<std::string>{"Vorkey.ini", "UserData/", "Language/", "Language/Korean.ini",
                                     "Language/English.ini", "bar1.gif", "bar2.gif", "bar3.gif", "vorkey_help.html"}));
    EXPECT_EQ(ReadBytes(home + "Vorkey.ini"), "");
    EXPECT_EQ(FileMode(home), 0700u);
    EXPECT_EQ(FileMode(home + "UserData"), 0700u);

    // Each file is the shipped one, byte for byte.
    for (const char* name :
         {"Language/Korean.ini", "Language/English.ini", "bar1.gif", "bar2.gif", "bar3.gif", "vorkey_help.html"}) {
        const std::string shipped = ReadBytes(std::string(VORKEY_RESOURCES_DIR "/") + name);
        // The empty check keeps a missing source file from passing as equal to a missing copy.
        EXPECT_FALSE(shipped.empty()) << name;
        EXPECT_EQ(ReadBytes(home + name), shipped) << name;
    }
    for (const char* name : {"bar1.gif", "bar2.gif", "bar3.gif"}) {
        // Loading through QImage shows each picture decodes, at 232 by 40, not just that its bytes
        // were copied.
        const QImage picture(QString::fromStdString(home + name));
        EXPECT_EQ(picture.size(), QSize(232, 40)) << name;
    }
    // Nothing was left beside the home while it was built.
    for (const auto& entry : std::filesystem::directory_iterator(env.Temp().Folder()))
        EXPECT_EQ(entry.path().filename().string().rfind(".vorkey-home", 0), std::string::npos);
}

// Any existing home folder is left as it is, even one missing most files. A home built by an
// earlier call is left alone too, so the user's settings survive.
TEST(ProgramHomeLayout, ExistingHomeIsNeverChanged) {
    TestEnvironment env;
    std::filesystem::create_directories(env.Home() + "Language");
    WriteBytes(env.Home() + "notes.txt", "mine");
    ASSERT_TRUE(PrepareProgramHome());
    EXPECT_EQ(Listing(env.Home()), (std::set<std::string>{"Language/", "notes.txt"}));
    EXPECT_EQ(ReadBytes(env.Home() + "notes.txt"), "mine");
    // A second call on a laid-out home leaves it as it is, too.
    std::filesystem::remove_all(env.Home());
    ASSERT_TRUE(PrepareProgramHome());
    WriteBytes(env.Home() + "Vorkey.ini", "[kim]\nName=Kim\n");
    ASSERT_TRUE(PrepareProgramHome());
    EXPECT_EQ(ReadBytes(env.Home() + "Vorkey.ini"), "[kim]\nName=Kim\n");
}

// Missing parent folders are created. The call returns false when the home path, or one of its
// parents, is a plain file.
TEST(ProgramHomeLayout, MissingParentsAreCreatedAndBlockedPathsFail) {
    TestEnvironment env;
    const std::string deep = env.Temp().Folder() + "a/b/c/home";
    ::setenv("VORKEY_HOME", deep.c_str(), 1);
    EXPECT_TRUE(PrepareProgramHome());
    EXPECT_TRUE(std::filesystem::is_regular_file(deep + "/Vorkey.ini"));

    // A home that is a plain file, or whose parent is one, cannot be used.
    WriteBytes(env.Temp().File("plain"), "x");
    ::setenv("VORKEY_HOME", env.Temp().File("plain").c_str(), 1);
    EXPECT_FALSE(PrepareProgramHome());
    ::setenv("VORKEY_HOME", env.Temp().File("plain/home").c_str(), 1);
    EXPECT_FALSE(PrepareProgramHome());
}

TEST(ShippedResources, AreReachableFromAStaticallyLinkedProgram) {
    // Two calls in a row: after them, the resource paths under :/ must exist.
    InitShippedResources();
    InitShippedResources();
    for (const char* name : {":/vorkey/Language/Korean.ini", ":/vorkey/Language/English.ini", ":/vorkey/bar1.gif",
                             ":/vorkey/vorkey_help.html"})
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(name))) << name;
}

} // namespace
