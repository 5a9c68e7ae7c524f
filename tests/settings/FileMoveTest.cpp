// Moving a file without replacing: on one file system and across two, what is left at both places when
// the move succeeds and when it cannot, and the identities it reports.
#include "ShmDir.h"
#include "TempDir.h"
#include "uDataOperation.h"
#include "uFileMove.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// The 07777 mask drops the file-type bits and keeps permission, setuid, setgid and sticky bits;
// the stat result is not checked, so a missing path gives 0 from the zeroed struct.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// One table row: arrange runs after the source is written and set to 0600 and before the move, to
// occupy or remove a place; result is the expected outcome and also picks which branch of checks
// runs.
struct MoveCase {
    const char* name;
    // True points the target at the /dev/shm folder, and the case is skipped where that folder is
    // on the source's device.
    bool acrossFileSystems;
    bool renameNoReplace; // false: the link-and-unlink way of file systems without it
    std::function<void(const std::string& from, const std::string& to)> arrange;
    MoveResult result;
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

// UseRenameNoReplace is called as a free function, so its setting is not part of the fixture;
// putting it back to true here keeps a link-and-unlink case from carrying into later tests.
class FileMove : public ::testing::TestWithParam<MoveCase> {
protected:
    void TearDown() override { UseRenameNoReplace(true); }
};

// The explicit length 19 keeps the embedded NUL, the bytes after it and the literal's own closing
// NUL, so a move that stops copying at a zero byte or alters high bytes fails the content check.
const std::string Bytes = std::string("data file bytes\0\x01\xff", 19);

TEST_P(FileMove, TheFileIsMovedOnlyToAFreeName) {
    const MoveCase& c = GetParam();
    TempDir source;
    TempDir sameFs;
    ShmDir shm;
    // The target folder is a second TempDir unless the case crosses file systems.
    std::string folder = sameFs.Folder();
    if (c.acrossFileSystems) {
        // OtherFileSystemThan is false both when no /dev/shm folder could be made and when it
        // shares the source's device, and the case is skipped either way.
        if (!shm.OtherFileSystemThan(source.Folder()))
            GTEST_SKIP() << "no second file system at /dev/shm";
        folder = shm.Folder();
    }
    // Set before arrange and the move, so the move under test takes the way the row asks for.
    UseRenameNoReplace(c.renameNoReplace);
    const std::string from = source.File("kim.pwd");
    const std::string to = folder + "kim.pwd";
    WriteBytes(from, Bytes);
    ::chmod(from.c_str(), 0600);
    // Plain rows leave arrange empty, and calling an empty std::function throws, hence the check.
    if (c.arrange)
        c.arrange(from, to);
    // Snapshot of the target before the move, for the failure branch; exists follows links, so for
    // the dangling-link row targetBefore is false, and a folder or link leaves targetBytes empty.
    const bool targetBefore = std::filesystem::exists(to);
    const std::string targetBytes = std::filesystem::is_regular_file(to) ? ReadBytes(to) : std::string();

    FileIdentity found;
    FileIdentity moved;
    const MoveReport report = MoveFileNoReplace(from, to, &found, &moved);
    EXPECT_EQ(report.result, c.result);
    if (c.result == MoveOk) {
        // copied must be true exactly for the case across file systems: a rename within one file
        // system copies nothing.
        EXPECT_EQ(report.copied, c.acrossFileSystems);
        EXPECT_FALSE(std::filesystem::exists(from));
        EXPECT_EQ(ReadBytes(to), Bytes);
        EXPECT_EQ(ModeOf(to), 0600u);
        // The identity of the file at its new place, which a save will compare with.
        TFileOperation file;
        ASSERT_GE(file.OpenFile(to, TFileOperation::ModeRead), 0);
        FileIdentity now;
        ASSERT_TRUE(file.Identify(now));
        // The identity the move reports must match one read afresh from the file at its new place.
        EXPECT_EQ(moved, now);
        EXPECT_TRUE(found.known);
        EXPECT_EQ(found.digest, now.digest);
        // A rename keeps the inode, a copy to another device does not, so inode equality is
        // expected only within one file system.
        EXPECT_EQ(found.inode == now.inode, !c.acrossFileSystems);
    } else {
        // The old file stays, and the target is as it was.
        EXPECT_EQ(std::filesystem::exists(from) ? ReadBytes(from) : std::string("gone"),
                  c.result == MoveCantOpen ? std::string("gone") : Bytes);
        // For the dangling-link row this stays false only while the link still dangles, so the
        // move must not have written through the link.
        EXPECT_EQ(std::filesystem::exists(to), targetBefore);
        if (std::filesystem::is_regular_file(to)) {
            EXPECT_EQ(ReadBytes(to), targetBytes);
        }
    }
    // Nothing else is left behind in the target folder.
    if (std::filesystem::is_directory(folder)) {
        // Every entry left must be the target's own name, so no temporary or half-written file
        // remains; a removed folder is skipped above.
        for (const std::string& name : FileNames(folder))
            EXPECT_TRUE(name == "kim.pwd") << name;
    }
}

const auto TargetExists = [](const std::string&, const std::string& to) { WriteBytes(to, "someone else's"); };
const auto SourceMissing = [](const std::string& from, const std::string&) { std::filesystem::remove(from); };
const auto FolderMissing = [](const std::string&, const std::string& to) {
    // Removes the target's folder itself, which is why the leftover check first tests
    // is_directory.
    std::filesystem::remove_all(std::filesystem::path(to).parent_path());
};

INSTANTIATE_TEST_SUITE_P(
    Cases, FileMove,
    ::testing::Values(MoveCase{"OneFileSystem", false, true, {}, MoveOk},
                      MoveCase{"OneFileSystemByLink", false, false, {}, MoveOk},
                      MoveCase{"OneFileSystemTargetExists", false, true, TargetExists, MoveTargetExists},
                      MoveCase{"OneFileSystemByLinkTargetExists", false, false, TargetExists, MoveTargetExists},
                      MoveCase{"OneFileSystemTargetIsAFolder", false, true,
                               [](const std::string&, const std::string& to) { std::filesystem::create_directory(to); },
                               MoveTargetExists},
                      MoveCase{"OneFileSystemTargetIsADanglingLink", false, true,
                               [](const std::string&, const std::string& to) {
                                   // The link points to a path that does not exist, so exists(to)
                                   // is false, yet the expected result is MoveTargetExists: the
                                   // move must count the link itself as occupying the name.
                                   std::filesystem::create_symlink(to + ".nowhere", to);
                               },
                               MoveTargetExists},
                      MoveCase{"SourceMissing", false, true, SourceMissing, MoveCantOpen},
                      MoveCase{"TargetFolderMissing", false, true, FolderMissing, MoveFailed},
                      MoveCase{"AcrossFileSystems", true, true, {}, MoveOk},
                      MoveCase{"AcrossFileSystemsTargetExists", true, true, TargetExists, MoveTargetExists}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A second descriptor holds an exclusive flock on the source while the move runs; the move must
// report MoveBusy and leave the source and the empty target folder as they were.
TEST(FileMoveBusy, AFileAnotherProgramHoldsIsNotMoved) {
    TempDir source;
    TempDir target;
    const std::string from = source.File("kim.pwd");
    WriteBytes(from, Bytes);
    const int held = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // LOCK_NB makes the test fail at once instead of hanging if the lock cannot be taken.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(MoveFileNoReplace(from, target.File("kim.pwd")).result, MoveBusy);
    ::close(held);
    EXPECT_EQ(ReadBytes(from), Bytes);
    EXPECT_TRUE(FileNames(target.Path()).empty());
}

TEST(FileMoveData, TheLoginKnowsTheMovedFileOnlyWhenItWasTheOneItRead) {
    TempDir source;
    TempDir target;
    for (const bool changedMeanwhile : {false, true}) {
        LoginState state;
        state.UserInfo = {"pw", "kim"};
        state.Config.SaveFolder = source.Folder();
        state.Config.CreateBackup = false;
        state.DataFilePath = state.MakeDataFilePath();
        // Removes the file the previous loop pass moved here, so each pass moves to a free name.
        std::filesystem::remove(target.File("kim.pwd"));
        ASSERT_TRUE(TDataOperation(state).CreateDataFile());
        if (changedMeanwhile) {
            SiteTableList sites;
            RecFileHeader header = MakeFileHeader(0);
            // Rewrites the data file behind the state's back, so the file on disk no longer has
            // the identity the state holds.
            ASSERT_TRUE(WriteDataFile(state.DataFilePath, "pw", sites, header, true));
        }
        // The identity the state read, kept to compare with after the move.
        const FileIdentity read = state.DataFileIdentity;
        // The move itself succeeds in both passes; only the later save tells the two apart.
        ASSERT_EQ(MoveDataFile(state, target.Folder()).result, MoveOk);
        EXPECT_EQ(state.Config.SaveFolder, target.Folder());
        EXPECT_EQ(state.DataFilePath, target.File("kim.pwd"));
        SaveReport report;
        // The save succeeds only when the moved file is the one the state read; otherwise it
        // reports FileChanged and the state keeps the identity it had before the move.
        EXPECT_EQ(TDataOperation(state).SaveData(&report), !changedMeanwhile);
        EXPECT_EQ(report.result, changedMeanwhile ? FileChanged : FileOk);
        if (changedMeanwhile) {
            EXPECT_EQ(state.DataFileIdentity, read);
        }
    }
}

TEST(FileMoveData, AFailedMoveLeavesTheLoginAsItWas) {
    TempDir source;
    TempDir target;
    LoginState state;
    state.UserInfo = {"pw", "kim"};
    state.Config.SaveFolder = source.Folder();
    state.Config.CreateBackup = false;
    state.DataFilePath = state.MakeDataFilePath();
    ASSERT_TRUE(TDataOperation(state).CreateDataFile());
    const FileIdentity read = state.DataFileIdentity;
    // Occupies the target name, so the move must be refused.
    WriteBytes(target.File("kim.pwd"), "in the way");
    EXPECT_EQ(MoveDataFile(state, target.Folder()).result, MoveTargetExists);
    EXPECT_EQ(state.Config.SaveFolder, source.Folder());
    EXPECT_EQ(state.DataFilePath, source.File("kim.pwd"));
    EXPECT_EQ(state.DataFileIdentity, read);
    // The save still goes to the old place, and the blocking file in the target folder keeps its
    // bytes.
    EXPECT_TRUE(TDataOperation(state).SaveData());
    EXPECT_EQ(ReadBytes(target.File("kim.pwd")), "in the way");
}

} // namespace
