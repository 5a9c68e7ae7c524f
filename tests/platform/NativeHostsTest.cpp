#include "PlatformTestEnv.h"
#include "uBridgeWire.h"
#include "uNativeHosts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every browser that gets a manifest, by its configuration folder.
const std::vector<std::string> Browsers = {
    "chromium",       "google-chrome",       "google-chrome-beta", "google-chrome-unstable",
    "microsoft-edge", "microsoft-edge-beta", "microsoft-edge-dev", "BraveSoftware/Brave-Browser",
    "vivaldi",
};

class NativeHosts : public testing::Test {
protected:
    // The home is the test's own: Firefox's manifest goes there, never into the real one.
    NativeHosts() { ::setenv("HOME", (env.Temp().Folder() + "user").c_str(), 1); }

    TestEnvironment env;
    const std::string config = env.Config() + "/";
    const std::string bridgePath = "/opt/vorkey/vorkey-bridge";

    std::string ManifestOf(const std::string& browser) const {
        return config + browser + "/NativeMessagingHosts/com.brenmar.vorkey.json";
    }
    void HaveBrowser(const std::string& browser) const { std::filesystem::create_directories(config + browser); }
    static ino_t Inode(const std::string& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_ino;
    }
};

// The manifest names our host, the bridge and only our extension, as the browsers read it: Chromium
// by its origin, Firefox by its add-on ID.
enum class Browser { Chromium, Firefox };
void ExpectManifest(const std::string& file, const std::string& bridgePath, Browser browser = Browser::Chromium) {
    SCOPED_TRACE(file);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(file)), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    ASSERT_TRUE(document.isObject());
    const QJsonObject manifest = document.object();
    const QString callers = browser == Browser::Firefox ? "allowed_extensions" : "allowed_origins";
    QStringList keys{callers, "description", "name", "path", "type"};
    keys.sort();
    EXPECT_EQ(manifest.keys(), keys);
    EXPECT_EQ(manifest.value("name").toString(), QStringLiteral("com.brenmar.vorkey"));
    EXPECT_FALSE(manifest.value("description").toString().isEmpty());
    EXPECT_EQ(manifest.value("path").toString().toStdString(), bridgePath);
    EXPECT_EQ(manifest.value("type").toString(), QStringLiteral("stdio"));
    EXPECT_EQ(manifest.value(callers).toArray(),
              QJsonArray{browser == Browser::Firefox
                             ? QStringLiteral("vorkey@brenmar.com")
                             : QStringLiteral("chrome-extension://nhaknbngafbklfjejhmmbiddcfkejpmk/")});
    EXPECT_EQ(FileMode(file), 0644u);
}

TEST_F(NativeHosts, EachBrowserTheUserHasGetsAManifestAndNoOtherDoes) {
    // First the user has three of them; one already holds another program's host.
    HaveBrowser("chromium");
    HaveBrowser("BraveSoftware/Brave-Browser");
    std::filesystem::create_directories(config + "vivaldi/NativeMessagingHosts");
    WriteBytes(config + "vivaldi/NativeMessagingHosts/org.other.json", "{\"name\":\"org.other\"}");
    // Folders of other browsers, or near misses, get nothing.
    for (const char* other : {"firefox", "Chromium", "google-chrome-stable", "BraveSoftware/Brave-Browser-Beta"})
        std::filesystem::create_directories(config + other);

    NativeHostReport report = WriteNativeHostManifests(bridgePath);
    EXPECT_EQ(report.failures, std::vector<std::string>{});
    EXPECT_EQ(report.written,
              (std::vector<std::string>{ManifestOf("chromium"), ManifestOf("BraveSoftware/Brave-Browser"),
                                        ManifestOf("vivaldi")}));
    for (const std::string& file : report.written)
        ExpectManifest(file, bridgePath);
    EXPECT_EQ(ReadBytes(config + "vivaldi/NativeMessagingHosts/org.other.json"), "{\"name\":\"org.other\"}");
    for (const char* absent :
         {"google-chrome", "microsoft-edge", "firefox/NativeMessagingHosts", "Chromium/NativeMessagingHosts",
          "BraveSoftware/Brave-Browser-Beta/NativeMessagingHosts"})
        EXPECT_FALSE(std::filesystem::exists(config + absent)) << absent;

    // Later the user installs the others: only their manifests are written.
    for (const std::string& browser : Browsers)
        HaveBrowser(browser);
    report = WriteNativeHostManifests(bridgePath);
    EXPECT_EQ(report.failures, std::vector<std::string>{});
    std::vector<std::string> added;
    for (const std::string& browser : Browsers)
        if (browser != "chromium" && browser != "BraveSoftware/Brave-Browser" && browser != "vivaldi")
            added.push_back(ManifestOf(browser));
    EXPECT_EQ(report.written, added);
    for (const std::string& browser : Browsers)
        ExpectManifest(ManifestOf(browser), bridgePath);
}

TEST_F(NativeHosts, RewritesOnlyWhatDiffers) {
    HaveBrowser("chromium");
    HaveBrowser("google-chrome");
    ASSERT_EQ(WriteNativeHostManifests(bridgePath).written.size(), 2u);
    const std::string chromium = ManifestOf("chromium");
    const std::string chrome = ManifestOf("google-chrome");
    const std::string written = ReadBytes(chromium);
    const ino_t chromeInode = Inode(chrome);

    // The same bridge again: nothing is written (an atomic write would give the file a new inode).
    const ino_t chromiumInode = Inode(chromium);
    NativeHostReport report = WriteNativeHostManifests(bridgePath);
    EXPECT_EQ(report.written, std::vector<std::string>{});
    EXPECT_EQ(Inode(chromium), chromiumInode);
    EXPECT_EQ(Inode(chrome), chromeInode);

    // A manifest changed by someone else is put right; the other stays as it is.
    WriteBytes(chromium, written + " ");
    report = WriteNativeHostManifests(bridgePath);
    EXPECT_EQ(report.written, std::vector<std::string>{chromium});
    EXPECT_EQ(ReadBytes(chromium), written);
    EXPECT_EQ(Inode(chrome), chromeInode);

    // The bridge moved (the program was installed elsewhere): both name the new path.
    report = WriteNativeHostManifests("/usr/lib/vorkey/vorkey-bridge");
    EXPECT_EQ(report.written, (std::vector<std::string>{chromium, chrome}));
    ExpectManifest(chromium, "/usr/lib/vorkey/vorkey-bridge");
    ExpectManifest(chrome, "/usr/lib/vorkey/vorkey-bridge");
    EXPECT_TRUE(report.failures.empty());
}

TEST_F(NativeHosts, FailuresAreAnsweredAndTheOtherBrowsersStillServed) {
    const struct {
        const char* name;
        std::function<void(const std::string& chromium)> prepare;
    } cases[] = {
        {"the hosts folder is a file", [](const std::string& c) { WriteBytes(c + "/NativeMessagingHosts", "x"); }},
        {"the manifest's place is a folder",
         [](const std::string& c) {
             std::filesystem::create_directories(c + "/NativeMessagingHosts/com.brenmar.vorkey.json");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(config);
        HaveBrowser("chromium");
        HaveBrowser("vivaldi");
        c.prepare(config + "chromium");
        const NativeHostReport report = WriteNativeHostManifests(bridgePath);
        ASSERT_EQ(report.failures.size(), 1u);
        EXPECT_NE(report.failures[0].find(ManifestOf("chromium")), std::string::npos) << report.failures[0];
        EXPECT_EQ(report.written, std::vector<std::string>{ManifestOf("vivaldi")});
        ExpectManifest(ManifestOf("vivaldi"), bridgePath);
    }

    // A bridge path no browser could start by writes nothing at all.
    for (const std::string& path : {std::string("vorkey-bridge"), std::string("build/src/app/vorkey-bridge"),
                                    std::string(), std::string("/opt/vork\xFF/vorkey-bridge")}) {
        SCOPED_TRACE(path);
        std::filesystem::remove_all(config);
        HaveBrowser("chromium");
        const NativeHostReport report = WriteNativeHostManifests(path);
        EXPECT_EQ(report.written, std::vector<std::string>{});
        ASSERT_EQ(report.failures.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(config + "chromium/NativeMessagingHosts"));
    }
}

TEST_F(NativeHosts, FirefoxGetsItsManifestUnderTheHomesMozillaFolder) {
    const std::string home = env.Temp().Folder() + "user/";
    const std::string firefox = home + ".mozilla/native-messaging-hosts/com.brenmar.vorkey.json";
    EXPECT_EQ(FirefoxNativeHostFile(), firefox);
    HaveBrowser("chromium");

    // No ~/.mozilla: the user has no Firefox and gets nothing of it (a "mozilla" configuration folder
    // is no Firefox of ours either).
    std::filesystem::create_directories(config + "mozilla");
    NativeHostReport report = WriteNativeHostManifests(bridgePath);
    EXPECT_EQ(report.written, std::vector<std::string>{ManifestOf("chromium")});
    EXPECT_FALSE(std::filesystem::exists(home + ".mozilla"));
    EXPECT_FALSE(std::filesystem::exists(config + "mozilla/native-messaging-hosts"));

    // Firefox's folder exists: its manifest is written beside the others, its hosts folder made.
    std::filesystem::create_directories(home + ".mozilla/firefox");
    report = WriteNativeHostManifests(bridgePath);
    EXPECT_EQ(report.failures, std::vector<std::string>{});
    EXPECT_EQ(report.written, std::vector<std::string>{firefox});
    ExpectManifest(firefox, bridgePath, Browser::Firefox);

    // Written again only when its bytes differ, as the others are.
    const ino_t inode = Inode(firefox);
    EXPECT_EQ(WriteNativeHostManifests(bridgePath).written, std::vector<std::string>{});
    EXPECT_EQ(Inode(firefox), inode);
    report = WriteNativeHostManifests("/usr/lib/vorkey/vorkey-bridge");
    EXPECT_EQ(report.written, (std::vector<std::string>{ManifestOf("chromium"), firefox}));
    ExpectManifest(firefox, "/usr/lib/vorkey/vorkey-bridge", Browser::Firefox);

    // A manifest's place that cannot be written is answered; the Chromium manifest is still served.
    std::filesystem::remove(firefox);
    std::filesystem::create_directories(firefox);
    report = WriteNativeHostManifests(bridgePath);
    EXPECT_EQ(report.written, std::vector<std::string>{ManifestOf("chromium")});
    EXPECT_EQ(report.failures, std::vector<std::string>{"could not write " + firefox});
}

TEST_F(NativeHosts, LooksUnderTheHomesConfigFolderWithoutXdgConfigHome) {
    const std::string home = env.Temp().Folder() + "user";
    ::setenv("HOME", home.c_str(), 1);
    for (const char* value : {static_cast<const char*>(nullptr), "relative/config"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        if (value)
            ::setenv("XDG_CONFIG_HOME", value, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home + "/.config/microsoft-edge");
        const std::string manifest = home + "/.config/microsoft-edge/NativeMessagingHosts/com.brenmar.vorkey.json";
        EXPECT_EQ(WriteNativeHostManifests(bridgePath).written, std::vector<std::string>{manifest});
        ExpectManifest(manifest, bridgePath);
    }
}

} // namespace
