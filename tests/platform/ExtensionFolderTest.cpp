/*
 * Tests PrepareExtensionFolder, which copies the program's browser extension into the home folder.
 * The fixture ships a tree of files into a temporary source folder and calls the preparer. It then
 * compares the home copy file by file through ReadTree. A home copy is kept when its manifest
 * version is equal or newer by number. It is replaced as a whole when the program's version is
 * newer or the home copy is missing, unreadable or incomplete. A broken source or an unwritable
 * home gives Failed and leaves the old copy as it was, and each test checks that no dot-prefixed
 * working folder stays behind.
 */
#include "PlatformTestEnv.h"
#include "uExtensionFolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Tree = std::map<std::string, std::string>; // a folder's files: path inside it -> bytes

// Uses the non-throwing iterator, so a missing folder or a file in its place gives an empty tree
// instead of an exception; only regular files are kept, so empty folders never affect a
// comparison.
Tree ReadTree(const std::string& folder) {
    Tree tree;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            tree[std::filesystem::relative(it->path(), folder).string()] = ReadBytes(it->path().string());
    return tree;
}

// Names are appended to folder with no separator, so folder must end in a slash; parent folders
// are made first for nested names such as content/page.js.
void WriteTree(const std::string& folder, const Tree& tree) {
    for (const auto& [name, bytes] : tree) {
        std::filesystem::create_directories(std::filesystem::path(folder + name).parent_path());
        WriteBytes(folder + name, bytes);
    }
}

// An extension as the program might carry it, of the given version.
Tree Extension(const std::string& version) {
    // A nested file and a binary icon make sure the copy keeps subfolders and non-text bytes; the
    // length 16 is passed so the embedded zero bytes stay in the string.
    return {
        {"manifest.json", R"({"manifest_version": 3, "name": "Vorkey", "version": ")" + version + R"("})"},
        {"background.js", "// the service worker\n"},
        {"content/page.js", "// \xED\x95\x9C\xEA\xB8\x80 page script\n"},
        {"icons/vorkey.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
    };
}

class ExtensionFolder : public testing::Test {
protected:
    // env is already constructed when the constructor body runs, so the home exists before any
    // test starts.
    ExtensionFolder() { env.MakeFolders(); }

    TestEnvironment env;
    TempFolder source;
    // Members initialize in declaration order, so env is ready here; the trailing slash lets file
    // names be appended directly.
    const std::string folder = env.Home() + "browser-extension/";

    // The source is cleared first so files of a previously shipped tree cannot carry into the next
    // case.
    void Ship(const Tree& tree) {
        std::filesystem::remove_all(source.Path());
        std::filesystem::create_directories(source.Path());
        WriteTree(source.Folder(), tree);
    }
    ExtensionFolderReport Prepare() { return PrepareExtensionFolder(source.Folder()); }

    // Nothing was left in the home while a copy was built or swapped.
    void ExpectNoLeftovers() {
        // rfind at position 0 tests the prefix: any home entry beginning with .browser-extension
        // counts as a leftover of a build or swap.
        for (const std::string& name : FileNames(env.Home()))
            EXPECT_EQ(name.rfind(".browser-extension", 0), std::string::npos) << name;
    }
};

TEST_F(ExtensionFolder, FirstStartCopiesTheProgramsCopy) {
    Ship(Extension("1.2"));
    EXPECT_EQ(ExtensionFolderPath(), folder);
    const ExtensionFolderReport report = Prepare();
    EXPECT_EQ(report.result, ExtensionFolderReport::Result::Copied) << report.error;
    EXPECT_EQ(report.folder, folder);
    EXPECT_EQ(report.version, "1.2");
    EXPECT_EQ(ReadTree(folder), Extension("1.2"));
    // The copy must have mode 0755 for folders and 0644 for files.
    EXPECT_EQ(FileMode(folder), 0755u);
    EXPECT_EQ(FileMode(folder + "content"), 0755u);
    EXPECT_EQ(FileMode(folder + "manifest.json"), 0644u);
    ExpectNoLeftovers();

    // The next start finds it current and leaves it alone.
    struct stat before {};
    ::stat((folder + "manifest.json").c_str(), &before);
    const ExtensionFolderReport again = Prepare();
    EXPECT_EQ(again.result, ExtensionFolderReport::Result::Current);
    EXPECT_EQ(again.version, "1.2");
    struct stat after {};
    ::stat((folder + "manifest.json").c_str(), &after);
    // An unchanged inode shows the second run left the file in place instead of rewriting it or
    // swapping the folder.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(ExtensionFolder, ANewerOrDamagedHomeCopyDecides) {
    // The home copy gets a background.js that differs from the shipped one, so a kept folder can
    // be told apart from a replaced one.
    const auto withVersion = [](const std::string& version) {
        return [version](const std::string& f) {
            WriteTree(f, Extension(version));
            WriteBytes(f + "background.js", "// changed by the user\n");
        };
    };
    const struct {
        const char* name;
        std::string shipped;
        std::function<void(const std::string& folder)> prepare; // the home's copy
        bool copied;
    } cases[] = {
        {"the same version", "1.2", withVersion("1.2"), false},
        {"the same version, written longer", "1.2", withVersion("1.2.0.0"), false},
        {"the home's is newer", "1.2", withVersion("1.3"), false},
        {"newer by number, though not by text", "1.9", withVersion("1.10"), false},
        {"the program's is newer", "1.2", withVersion("1.1.9"), true},
        {"the program's is newer by number, though not by text", "1.10", withVersion("1.9"), true},
        {"the program's is newer in its last number", "2.0.0.1", withVersion("2"), true},
        {"no manifest", "1.2",
         [](const std::string& f) {
             WriteTree(f, Extension("1.2"));
             std::filesystem::remove(f + "manifest.json");
         },
         true},
        {"a manifest that is no JSON", "1.2",
         [](const std::string& f) {
             WriteTree(f, Extension("1.2"));
             WriteBytes(f + "manifest.json", "{\"version\": \"1.2\"");
         },
         true},
        {"no version", "1.2",
         [](const std::string& f) {
             WriteTree(f, Extension("1.2"));
             WriteBytes(f + "manifest.json", "{\"name\": \"Vorkey\"}");
         },
         true},
        {"a version the browsers refuse: a leading zero", "1.2", withVersion("9.02"), true},
        {"a version the browsers refuse: five numbers", "1.2", withVersion("9.1.1.1.1"), true},
        {"a version the browsers refuse: over 65535", "1.2", withVersion("70000"), true},
        {"a version the browsers refuse: letters", "1.2", withVersion("9.1b"), true},
        {"a file missing", "1.2",
         [](const std::string& f) {
             WriteTree(f, Extension("1.2"));
             std::filesystem::remove(f + "content/page.js");
         },
         true},
        {"a file where the folder belongs", "1.2",
         [](const std::string& f) {
             // Drops the trailing slash so the plain file takes the folder's own name.
             std::string plain = f;
             plain.pop_back();
             WriteBytes(plain, "not a folder");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(env.Home() + "browser-extension");
        Ship(Extension(c.shipped));
        c.prepare(folder);
        // A file of an older copy that the program's copy no longer has.
        if (std::filesystem::is_directory(folder))
            WriteBytes(folder + "stale.js", "// from an older copy\n");
        // The snapshot proves a kept copy was not touched at all, including the changed
        // background.js and stale.js.
        const Tree before = ReadTree(folder);

        const ExtensionFolderReport report = Prepare();
        if (c.copied) {
            EXPECT_EQ(report.result, ExtensionFolderReport::Result::Copied) << report.error;
            EXPECT_EQ(report.version, c.shipped);
            EXPECT_EQ(ReadTree(folder), Extension(c.shipped));
        } else {
            EXPECT_EQ(report.result, ExtensionFolderReport::Result::Current) << report.error;
            EXPECT_EQ(ReadTree(folder), before);
        }
        ExpectNoLeftovers();
    }
}

TEST_F(ExtensionFolder, AProgramCopyOrHomeThatCannotServeChangesNothing) {
    const struct {
        const char* name;
        Tree shipped;
        bool homeExists;
    } cases[] = {
        {"the program's copy has no manifest",
         [] {
             // An immediately invoked lambda builds the manifest-less tree inside the case list.
             Tree t = Extension("1.2");
             t.erase("manifest.json");
             return t;
         }(),
         true},
        {"the program's copy has no valid version", Extension("1.x"), true},
        {"the program's copy is empty", Tree{}, true},
        {"the program home does not exist", Extension("1.2"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the whole home lets the last case run without one; the other cases rebuild it
        // with a 1.0 copy that must survive.
        std::filesystem::remove_all(env.Home());
        if (c.homeExists) {
            env.MakeFolders();
            WriteTree(folder, Extension("1.0"));
        }
        Ship(c.shipped);
        const ExtensionFolderReport report = Prepare();
        EXPECT_EQ(report.result, ExtensionFolderReport::Result::Failed);
        // A failure must say why, not only return Failed.
        EXPECT_FALSE(report.error.empty());
        if (c.homeExists) {
            EXPECT_EQ(ReadTree(folder), Extension("1.0"));
            ExpectNoLeftovers();
        } else {
            EXPECT_FALSE(std::filesystem::exists(env.Home()));
        }
    }
}

// A home the program cannot write to, or whose old copy it cannot replace: a clear failure, the old
// copy as it was, and nothing half-written beside it. Root is bound by no permission, so as root the
// copy runs in a child process of another account.
TEST_F(ExtensionFolder, AHomeThatCannotBeWrittenKeepsItsCopy) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        mode_t homeMode;
        bool needsRoot;
    } cases[] = {
        {"no write permission", 0555, false},
        // Anyone may add to the home, but only the owner of the old copy may move it.
        {"the old copy cannot be moved", 01777, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        std::filesystem::remove_all(env.Home());
        env.MakeFolders();
        WriteTree(folder, Extension("1.0"));
        const Tree before = ReadTree(folder);
        Ship(Extension("1.2"));
        // The temp and source folders are opened to other accounts so a child running under
        // another ID can still read the program's copy.
        ASSERT_EQ(::chmod(env.Temp().Path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(source.Path().c_str(), 0755), 0);
        // With 0555 nothing can be added to the home. With 01777 anything can be added, but the
        // old copy, written by this process, belongs to another account than the child.
        ASSERT_EQ(::chmod(env.Home().c_str(), c.homeMode), 0);

        std::string error;
        bool failed = false;
        if (!root) {
            const ExtensionFolderReport report = Prepare();
            failed = report.result == ExtensionFolderReport::Result::Failed;
            error = report.error;
        } else {
            // Modes do not stop root, so the preparer runs in a forked child after dropping its
            // IDs; the group is set before the user because after setuid the child could no longer
            // change it.
            int pipe[2];
            ASSERT_EQ(::pipe(pipe), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(pipe[0]);
                if (::setgid(54322) != 0 || ::setuid(54321) != 0)
                    ::_exit(100);
                const ExtensionFolderReport report = Prepare();
                const std::string said = report.error;
                if (::write(pipe[1], said.data(), said.size()) < 0)
                    ::_exit(101);
                ::_exit(report.result == ExtensionFolderReport::Result::Failed ? 0 : 102);
            }
            ::close(pipe[1]);
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0)
                error.append(buffer, static_cast<std::size_t>(got));
            ::close(pipe[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            failed = WEXITSTATUS(status) == 0;
        }
        // An owner-writable home is restored before the checks, so they and the next case's
        // removal can read and delete it.
        ASSERT_EQ(::chmod(env.Home().c_str(), 0700), 0);
        EXPECT_TRUE(failed);
        // The error must name the home path, so the message shows which folder could not be
        // written.
        EXPECT_NE(error.find(env.Home()), std::string::npos) << error;
        EXPECT_EQ(ReadTree(folder), before);
        ExpectNoLeftovers();
    }
}

TEST(ShippedExtension, IsTheSourceTreesExtension) {
    const std::string sources = VORKEY_EXTENSION_DIR "/";
    if (!std::filesystem::exists(sources + "manifest.json"))
        GTEST_SKIP() << "no browser extension in " << sources;
    Tree expected = ReadTree(sources);
    std::erase_if(expected, [](const auto& file) {
        return file.first[0] == '.' || file.first.find("/.") != std::string::npos; // hidden files stay behind
    });
    TestEnvironment env;
    env.MakeFolders();
    // Without an argument the preparer takes the extension the program carries; the result must
    // match the source tree's extension without hidden files.
    const ExtensionFolderReport report = PrepareExtensionFolder();
    EXPECT_EQ(report.result, ExtensionFolderReport::Result::Copied) << report.error;
    EXPECT_FALSE(report.version.empty());
    EXPECT_EQ(ReadTree(env.Home() + "browser-extension/"), expected);
}

} // namespace
