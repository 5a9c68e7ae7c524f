// The single-instance rule and the program entry, with real processes of the test probe.
#include "../platform/PlatformTestEnv.h"
#include "uSingleInstance.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bounds a wait for a probe's output so that a broken probe fails the test instead of hanging it.
constexpr int ProbeTimeoutMs = 20000;

class Probe {
public:
    Probe(const QStringList& arguments, const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QString::fromUtf8(STARTUP_PROBE), arguments);
    }
    ~Probe() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(ProbeTimeoutMs);
        }
    }
    // The next line the probe prints, without its line break; empty when it ended without one.
    std::string NextLine() {
        while (!process_.canReadLine()) {
            if (process_.state() == QProcess::NotRunning || !process_.waitForReadyRead(ProbeTimeoutMs)) {
                if (!process_.canReadLine())
                    return {};
            }
        }
        return process_.readLine().trimmed().toStdString();
    }
    // Waits for the end; the exit code, or -1 after a crash or a time-out.
    int Finish() {
        if (!process_.waitForFinished(ProbeTimeoutMs) && process_.state() != QProcess::NotRunning)
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    std::string RemainingOutput() { return process_.readAllStandardOutput().toStdString(); }
    QProcess& Process() { return process_; }

private:
    QProcess process_;
};

class SingleInstanceProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = env.Temp().Folder() + "runtime";
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    QStringList Lock() const { return {"lock", QString::fromStdString(runtime)}; }

    TestEnvironment env; // also sets $VORKEY_HOME and $XDG_CONFIG_HOME, which the probes inherit
    std::string runtime;
    QProcessEnvironment environment;
};

TEST_F(SingleInstanceProcesses, ASecondCopyActivatesTheFirstAndEnds) {
    Probe first(Lock(), environment);
    ASSERT_EQ(first.NextLine(), "first");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(runtime + "/VorkeyMutex")));

    Probe second(Lock(), environment);
    EXPECT_EQ(second.NextLine(), "other");
    EXPECT_EQ(second.Finish(), 0);

    EXPECT_EQ(first.NextLine(), "activated");
    EXPECT_EQ(first.Finish(), 0);
}

TEST_F(SingleInstanceProcesses, ALockLeftByAKilledCopyDoesNotBlockANewStart) {
    {
        Probe crashed(Lock(), environment);
        ASSERT_EQ(crashed.NextLine(), "first");
        crashed.Process().kill();
        EXPECT_EQ(crashed.Finish(), -1);
    }
    ASSERT_TRUE(QFile::exists(QString::fromStdString(runtime + "/VorkeyMutex")));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(runtime + "/Vorkey")));

    Probe next(Lock(), environment);
    ASSERT_EQ(next.NextLine(), "first");
    Probe another(Lock(), environment);
    EXPECT_EQ(another.NextLine(), "other");
    EXPECT_EQ(another.Finish(), 0);
    EXPECT_EQ(next.NextLine(), "activated");
    EXPECT_EQ(next.Finish(), 0);
}

TEST_F(SingleInstanceProcesses, TheProgramEntryActivatesTheRunningCopyAndEndsItCleanly) {
    Probe program({"program"}, environment);
    ASSERT_EQ(program.NextLine(), "ready");
    // The first start laid out the program home.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(env.Home() + "Vorkey.ini")));

    Probe second({"program"}, environment);
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_EQ(second.RemainingOutput(), ""); // no window, no loop

    EXPECT_EQ(program.NextLine(), "activated");
    EXPECT_EQ(program.NextLine(), "destroyed");
    EXPECT_EQ(program.Finish(), 0);
}

TEST_F(SingleInstanceProcesses, TerminationDestroysTheMainWindowBeforeTheEnd) {
    Probe program({"program"}, environment);
    ASSERT_EQ(program.NextLine(), "ready");
    program.Process().terminate(); // SIGTERM
    EXPECT_EQ(program.NextLine(), "destroyed");
    EXPECT_EQ(program.Finish(), 0);
}

TEST_F(SingleInstanceProcesses, WithNobodyLoggedInTheLoopDoesNotRun) {
    environment.insert("PROBE_NO_LOGIN", "1");
    Probe program({"program"}, environment);
    EXPECT_EQ(program.NextLine(), "destroyed");
    EXPECT_EQ(program.Finish(), 0);
}

TEST_F(SingleInstanceProcesses, ACodePageThatIsNotOfferedIsRefusedBeforeAnythingElse) {
    environment.insert("VORKEY_CODEPAGE", "bogus");
    Probe program({"program"}, environment);
    EXPECT_EQ(program.Finish(), 1);
    EXPECT_EQ(program.RemainingOutput(), ""); // no window, no loop
    const std::string error = program.Process().readAllStandardError().toStdString();
    EXPECT_NE(error.find("VORKEY_CODEPAGE=bogus"), std::string::npos) << error;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(env.Home() + "Vorkey.ini"))) << "the home was not laid out";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(runtime + "/VorkeyMutex")));
}

// Sets or clears an environment variable for the life of the object.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        if (old != nullptr)
            old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentOverride() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Without a runtime folder the lock lives in a folder of this user's own in the temporary folder; it is
// used only when it is a real folder that this user owns, and nobody else may enter it.
TEST(SingleInstanceFolder, TheOwnLockFolderMustBePrivate) {
    TempFolder temp;
    EnvironmentOverride noRuntime("XDG_RUNTIME_DIR", nullptr);
    EnvironmentOverride tempFolder("TMPDIR", temp.Folder().c_str());
    // Qt's own fallback runtime folder is taken by a file, so no runtime folder is found.
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    WriteBytes(temp.Folder() + "runtime-" + user->pw_name, "");
    const std::string own = temp.Folder() + "vorkey-" + std::to_string(::getuid());
    const std::string elsewhere = temp.Folder() + "elsewhere";

    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool used;
        bool needsRoot = false;
    };
    const std::vector<Case> cases = {
        {"missing", [] {}, true},
        {"ours, open to all", [&] {
             ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
             ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
         }, true},
        {"ours, readable by others", [&] {
             ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
             ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
         }, true},
        {"a file", [&] { WriteBytes(own, ""); }, false},
        {"a link to a private folder", [&] {
             ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
             ASSERT_EQ(::symlink(elsewhere.c_str(), own.c_str()), 0);
         }, false},
        {"another user's", [&] {
             ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
             ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
         }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can give a folder away
        std::error_code ec;
        std::filesystem::remove_all(own, ec);
        std::filesystem::remove_all(elsewhere, ec);
        c.prepare();
        testing::internal::CaptureStderr();
        SingleInstance::Claim claim;
        {
            SingleInstance instance;
            claim = instance.Start();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.used) {
            EXPECT_EQ(claim, SingleInstance::Claim::First);
            struct stat info {};
            ASSERT_EQ(::lstat(own.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        } else {
            EXPECT_EQ(claim, SingleInstance::Claim::Failed);
            EXPECT_NE(said.find(own), std::string::npos) << said;
            EXPECT_FALSE(QFile::exists(QString::fromStdString(own + "/VorkeyMutex")));
            EXPECT_FALSE(QFile::exists(QString::fromStdString(elsewhere + "/VorkeyMutex")));
        }
    }
}

} // namespace
