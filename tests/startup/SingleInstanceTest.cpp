// The single-instance rule and the program entry, with real processes of the test probe.
#include "../platform/PlatformTestEnv.h"
#include "uSingleInstance.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

} // namespace
