// Fixture for the vorkey-cli tests: a temporary folder and program home, in-process runs with given input,
// and data files made and read through the core.
#pragma once

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "TestHome.h"
#include "uCliMain.h"
#include "uCodePage.h"
#include "uDataOperation.h"
#include "uFileOperation.h"

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A site as code-page bytes.
struct SiteSpec {
    std::string url;
    std::string id;
    std::string pwd;
    std::string description;
    bool noPopup = false;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        codePage_ = CodePage::Open("949");
        ASSERT_TRUE(codePage_.has_value());
    }

    // A file in the test's temporary folder, beside the program home.
    std::string Path(const std::string& name) const { return home_.Temp().File(name); }

    void UseCodePage(const char* name) {
        codePage_ = CodePage::Open(name);
        ASSERT_TRUE(codePage_.has_value()) << name;
    }
    // UTF-8 to code-page bytes of the current code page.
    std::string Cp(std::string_view utf8) const { return codePage_->FromUtf8(utf8).value(); }

    CliRun Run(std::vector<std::string> args, const std::string& input = {}, bool interactive = false) {
        std::istringstream in(input);
        return RunOn(in, std::move(args), interactive);
    }
    // As Run, reading standard input from `in`.
    CliRun RunOn(std::istream& in, std::vector<std::string> args, bool interactive = false) {
        std::ostringstream out, err;
        CliContext ctx{in, out, err, interactive, *codePage_, -1};
        CliRun run;
        run.status = RunCli(args, ctx);
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    void MakeFile(const std::string& path, const std::string& password, const std::vector<SiteSpec>& sites) {
        SiteTableList table;
        for (const SiteSpec& s : sites)
            table.Append(MakeSite(s));
        RecFileHeader header = MakeFileHeader(0);
        ASSERT_TRUE(WriteDataFile(path, password, table, header, false));
    }

    static std::unique_ptr<RecSite> MakeSite(const SiteSpec& s) {
        auto site = NewSite();
        site->setUrl(s.url);
        site->setId(s.id);
        site->setPwd(s.pwd);
        site->setDescription(s.description);
        site->NoPopup = s.noPopup ? 1 : 0;
        return site;
    }

    // The sites of a file as read by the core; fails the test when the file does not read cleanly.
    std::vector<SiteSpec> ReadSites(const std::string& path, const std::string& password) {
        RecFileHeader header{};
        SiteTableList table;
        const LoadReport report = ReadDataFile(path, password, header, table);
        EXPECT_EQ(report.result, LoadOk) << path;
        EXPECT_EQ(report.skipped, 0);
        std::vector<SiteSpec> sites;
        for (int i = 0; i < table.Count(); ++i) {
            const RecSite& r = table.At(i);
            sites.push_back({r.url(), r.id(), r.pwd(), r.description(), r.NoPopup != 0});
        }
        return sites;
    }

    static std::vector<std::string> Urls(const std::vector<SiteSpec>& sites) {
        std::vector<std::string> urls;
        for (const SiteSpec& s : sites)
            urls.push_back(s.url);
        return urls;
    }

    static std::string Bytes(const std::string& path) { return ReadBytes(path); }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    TestHome home_;
    std::optional<CodePage> codePage_;
};
