// Where the program takes its shipped files and its bridge from: an installed program from its
// prefix's share/vorkey and libexec/vorkey, a program in the build folder from what is compiled in and
// from beside itself.
#include "TempDir.h"
#include "uNativeHosts.h"
#include "uShippedResources.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct LayoutCase {
    const char* name;
    std::vector<std::string> folders; // made under the temporary root
    std::vector<std::string> files;   // made (empty) under the temporary root
    std::string program;              // the program file, relative to the root
    bool installedData;               // share/vorkey is taken
    bool installedBridge;             // libexec/vorkey/vorkey-bridge is taken
};

TEST(InstalledLayout, InstalledProgramsUseTheirPrefixAndOthersWhatTheyCarry) {
    const std::vector<LayoutCase> cases = {
        {"installed",
         {"usr/bin", "usr/share/vorkey/Language", "usr/libexec/vorkey"},
         {"usr/libexec/vorkey/vorkey-bridge"},
         "usr/bin/vorkey",
         true,
         true},
        {"installed under /usr/local",
         {"usr/local/bin", "usr/local/share/vorkey/Language", "usr/local/libexec/vorkey"},
         {"usr/local/libexec/vorkey/vorkey-bridge"},
         "usr/local/bin/vorkey",
         true,
         true},
        {"share without its language files", {"usr/bin", "usr/share/vorkey"}, {}, "usr/bin/vorkey", false, false},
        {"build folder",
         {"build/src/app", "build/share/vorkey/Language", "build/libexec/vorkey"},
         {"build/libexec/vorkey/vorkey-bridge"},
         "build/src/app/vorkey",
         false,
         false},
        {"bridge folder without the bridge",
         {"usr/bin", "usr/share/vorkey/Language", "usr/libexec/vorkey/vorkey-bridge"},
         {},
         "usr/bin/vorkey",
         true,
         false},
    };
    for (const LayoutCase& c : cases) {
        TempDir root;
        for (const std::string& folder : c.folders)
            std::filesystem::create_directories(root.Path() / folder);
        for (const std::string& file : c.files)
            WriteBytes(root.File(file), "");
        const std::string program = root.File(c.program);
        const std::filesystem::path prefix = std::filesystem::path(program).parent_path().parent_path();
        const std::string share = (prefix / "share" / "vorkey").string();

        EXPECT_EQ(ShippedFilesFolderFor(program), c.installedData ? share + "/" : ":/vorkey/") << c.name;
        EXPECT_EQ(ShippedExtensionFolderFor(program),
                  c.installedData ? share + "/extension" : ":/vorkey/browser-extension")
            << c.name;
        const std::string beside = (std::filesystem::path(program).parent_path() / "vorkey-bridge").string();
        EXPECT_EQ(BridgeProgramFileFor(program),
                  c.installedBridge ? (prefix / "libexec" / "vorkey" / "vorkey-bridge").string() : beside)
            << c.name;
    }
    EXPECT_EQ(ShippedFilesFolderFor(""), ":/vorkey/");
    EXPECT_EQ(BridgeProgramFileFor(""), "");
}

} // namespace
