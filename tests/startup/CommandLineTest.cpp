// vorkey --help and --version.
#include "uCommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct InfoCase {
    std::vector<const char*> args;
    bool answered;
    std::string expected; // the whole output; "" with answered = true means the usage text
};

TEST(CommandLineTest, AnswersHelpAndVersionOnly) {
    const std::string version = std::string("vorkey ") + VORKEY_PROJECT_VERSION + "\n";
    const std::vector<InfoCase> cases = {
        {{"vorkey", "--version"}, true, version},
        {{"vorkey", "--help"}, true, ""},
        {{"vorkey", "-h"}, true, ""},
        {{"vorkey", "-platform", "offscreen", "--version"}, true, version},
        {{"vorkey", "--version", "--help"}, true, version}, // the first one wins
        {{"vorkey"}, false, ""},
        {{"vorkey", "-platform", "offscreen"}, false, ""},
        {{"vorkey", "--", "--version"}, false, ""},
        {{"vorkey", "--versions"}, false, ""},
    };
    for (const InfoCase& c : cases) {
        std::ostringstream out;
        int status = 99;
        const bool answered = AnswerInfoOption(static_cast<int>(c.args.size()), c.args.data(), out, status);
        const std::string shown = c.args.size() > 1 ? c.args.back() : "(none)";
        EXPECT_EQ(answered, c.answered) << shown;
        if (!c.answered) {
            EXPECT_EQ(out.str(), "") << shown;
            EXPECT_EQ(status, 99) << shown;
            continue;
        }
        EXPECT_EQ(status, 0) << shown;
        EXPECT_EQ(out.str(), c.expected.empty() ? ProgramUsage() : c.expected) << shown;
    }
}

// Every environment variable named in the program's sources (the desktop program's areas and the
// bridge; vorkey-cli documents its own) is listed in --help, so a new one cannot go undocumented.
TEST(CommandLineTest, HelpListsEveryEnvironmentVariableTheSourcesRead) {
    const std::regex literal("\"((?:VORKEY|XDG|QT)_[A-Z_]+|HOME)\"");
    std::set<std::string> variables;
    const std::filesystem::path src = std::filesystem::path(VORKEY_SOURCE_DIR) / "src";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string path = entry.path().string();
        if (!entry.is_regular_file() || path.find("/src/cli/") != std::string::npos)
            continue;
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it)
            variables.insert((*it)[1].str());
    }
    // The ones known today must be found, or the scan itself is broken.
    for (const char* known : {"VORKEY_HOME", "VORKEY_CODEPAGE", "VORKEY_BROWSER_MODEL", "VORKEY_BRIDGE_SOCKET",
                              "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME"})
        EXPECT_EQ(variables.count(known), 1u) << known;
    const std::string usage = ProgramUsage();
    for (const std::string& variable : variables)
        EXPECT_NE(usage.find("\n  " + variable + " "), std::string::npos) << variable << " is not in --help";
    EXPECT_NE(usage.find("--version"), std::string::npos);
}

} // namespace
