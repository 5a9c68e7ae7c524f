#include <gtest/gtest.h>

#include "uGlobal.h"
#include "uSecretMemory.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Whether every byte of the string's buffer, up to its capacity, is zero. The buffer is still the
// string's own: nothing freed is read.
bool BufferIsZero(const std::string& text) {
    const char* bytes = text.data();
    return std::all_of(bytes, bytes + text.capacity(), [](char c) { return c == 0; });
}

TEST(WipeString, ZeroesTheWholeBufferOfShortAndLongTexts) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t keep; // the text is cut to this length first, leaving old bytes behind its end
    };
    std::vector<Case> cases;
    cases.push_back({"short, in the string's own buffer", "pw", 2});
    cases.push_back({"short, cut", "hunter2", 1});
    cases.push_back({"long, on the heap", std::string(300, 'x'), 300});
    cases.push_back({"long, cut to nothing", std::string(100, 'y'), 0});
    for (Case& c : cases) {
        c.text.resize(c.keep);
        const std::size_t capacity = c.text.capacity();
        const char* buffer = c.text.data();
        WipeString(c.text);
        EXPECT_TRUE(c.text.empty()) << c.name;
        EXPECT_EQ(c.text.capacity(), capacity) << c.name;
        EXPECT_EQ(c.text.data(), buffer) << c.name; // wiped in place, not moved elsewhere
        EXPECT_TRUE(BufferIsZero(c.text)) << c.name;
    }
}

TEST(WipeString, ReplacingASecretWipesTheOldOneWhereItStays) {
    std::string secret(64, 's');
    secret.resize(40);
    ReplaceSecret(secret, "new");
    EXPECT_EQ(secret, "new");
    const char* bytes = secret.data();
    EXPECT_TRUE(std::all_of(bytes + 4, bytes + secret.capacity(), [](char c) { return c == 0; }));
}

TEST(WipeBytes, ZeroesTheRange) {
    char block[32];
    std::memset(block, 'p', sizeof block);
    WipeBytes(block + 8, 16);
    EXPECT_EQ(std::string(block, 8), std::string(8, 'p'));
    EXPECT_EQ(std::string(block + 8, 16), std::string(16, '\0'));
    EXPECT_EQ(std::string(block + 24, 8), std::string(8, 'p'));
    WipeBytes(nullptr, 0);
}

TEST(RecUserInfo, AUserMovedFromOrAssignedOverKeepsNoPassword) {
    // A short password lives in the string's own buffer, which a move copies and leaves as it was.
    RecUserInfo from{"short-pw", "alice"};
    RecUserInfo to{std::move(from)};
    EXPECT_EQ(to.Pwd, "short-pw");
    EXPECT_TRUE(from.Pwd.empty());
    EXPECT_TRUE(BufferIsZero(from.Pwd));

    RecUserInfo other{"other-pw", "bob"};
    to = std::move(other);
    EXPECT_EQ(to.Pwd, "other-pw");
    EXPECT_EQ(to.Id, "bob");
    EXPECT_TRUE(BufferIsZero(other.Pwd));

    // Logging out: the empty user assigned over the logged-in one; the password's buffer stays
    // with the string, wiped.
    RecUserInfo user{std::string(40, 'm'), "carol"};
    user = RecUserInfo{};
    EXPECT_TRUE(user.Pwd.empty());
    EXPECT_TRUE(BufferIsZero(user.Pwd));

    RecUserInfo copy{"pw", "dave"};
    copy = to;
    EXPECT_EQ(copy.Pwd, "other-pw");
    EXPECT_EQ(to.Pwd, "other-pw");
}

// Every released record's memory as it is just before it is freed: how many, and whether all were zero.
struct Released {
    static inline int count = 0;
    static inline int dirty = 0;
    static void Observe(const void* data, std::size_t size) {
        ++count;
        EXPECT_EQ(size, sizeof(RecSite));
        const auto* bytes = static_cast<const unsigned char*>(data);
        if (!std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; }))
            ++dirty;
    }
};

class ReleasedRecords : public ::testing::Test {
protected:
    void SetUp() override {
        Released::count = Released::dirty = 0;
        SetReleasedRecordObserver(&Released::Observe);
    }
    void TearDown() override { SetReleasedRecordObserver(nullptr); }

    static std::unique_ptr<RecSite> Site(int n) {
        auto site = NewSite();
        site->setUrl("http://site" + std::to_string(n) + ".example/");
        site->setId("user" + std::to_string(n));
        site->setPwd("password-" + std::to_string(n));
        site->setDescription("Site " + std::to_string(n));
        site->NoPopup = 1;
        return site;
    }
    static void Fill(SiteTableList& table, int count) {
        for (int i = 0; i < count; ++i)
            table.Append(Site(i));
    }
};

TEST_F(ReleasedRecords, EveryWayOfReleasingARecordWipesItFirst) {
    SiteTableList table;
    Fill(table, 6);
    table.Delete(2);
    EXPECT_EQ(Released::count, 1);
    table.Replace(0, Site(99));
    EXPECT_EQ(Released::count, 2);
    EXPECT_EQ(table.At(0).pwd(), "password-99");
    table.Clear(); // the five left
    EXPECT_EQ(Released::count, 7);
    {
        SiteTableList destroyed;
        Fill(destroyed, 3);
    }
    EXPECT_EQ(Released::count, 10);
    {
        auto loose = Site(7); // a record that never reached a table
    }
    EXPECT_EQ(Released::count, 11);
    EXPECT_EQ(Released::dirty, 0);
}

TEST_F(ReleasedRecords, RecordsMovedToAnotherTableAreNotReleased) {
    SiteTableList from;
    Fill(from, 3);
    SiteTableList to;
    to.TakeAll(from);
    from.Clear();
    EXPECT_EQ(Released::count, 0);
    EXPECT_EQ(to.At(2).pwd(), "password-2");
    to.Swap(0, 2);
    EXPECT_EQ(Released::count, 0);
}

TEST(ProtectProcessMemory, LeavesNoCoreFileAndNoDumpableProcess) {
    // In a child of its own, so the test program itself stays as it was.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = ProtectProcessMemory() ? 0 : 1;
        rlimit limit{};
        if (::getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur != 0 || limit.rlim_max != 0)
            status |= 2;
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0)
            status |= 4;
        ::_exit(status);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a call failed, 2: core-file limit, 4: still dumpable";
}

} // namespace
