// Merge: the chosen file's sites added to the user's in file order; duplicates skipped, written over the
// stored site or added under a new address, for one or for all, each keeping the incoming record's bytes;
// the URL-change dialog checks the merge's own table; a damaged file changes nothing; and a log-out under
// the duplicate or URL-change dialog closes everything as Cancel with no file of anyone changed.
#include "WizardFixture.h"

#include <QCheckBox>

namespace {

// Stored and new sites for the merge tests; X never matches a stored address.
const Site A{"http://a.example/login", "ann", "s3cret", "Site A"};
const Site B{"B.EXAMPLE", "bob", "pw-b", "Domain B"};
const Site C{"http://c.example/", "cat", "pw-c", "Site C"};
const Site X{"http://x.example/", "xen", "pw-x", "Site X"};

// The same address as a stored site, other texts, odd bytes and the no-pop-up flag.
const Site A2{"http://a.example/login", "ann2", "new-pw", "\x80\xff odd", true};
// Same address as C with other texts and the flag set, so an overwrite is visible in every field.
const Site C2{"http://c.example/", "cat2", "pw-c2", "C again", true};

// Fixture with a Merge runner, a writer of incoming files with hidden bytes, and a reader of those
// records' raw bytes.
class FileWizMerge : public WizardTest {
protected:
    // Like the import runner, but with the merge task and its file and password edits.
    std::unique_ptr<TFFileWiz> Merge(const std::string& path, const std::string& password) {
        auto w = Open();
        Choose(*w, w->rbAddExec);
        w->feAddSet->setText(QString::fromStdString(path));
        w->eAddPwd->setText(QString::fromStdString(password));
        NextAndRun(*w);
        return w;
    }
    // An incoming file whose records carry bytes behind their texts' terminators too.
    void MakeIncoming(const std::string& path, const std::vector<Site>& sites) {
        // TableOf gives one record per site in order; each record then gets bytes after its texts'
        // terminators.
        SiteTableList table = TableOf(sites);
        for (int i = 0; i < table.Count(); ++i) {
            RecSite& r = table.At(i);
            // The last description byte differs per record, 0x5A, 0x5B and 0x5C for three records,
            // so a test can tell which incoming record ended where.
            r.Description[RecSite::DescriptionSize - 1] = static_cast<char>(0x5A + i);
            r.Pwd[RecSite::PwdSize - 2] = 'j';
        }
        RecFileHeader header = MakeFileHeader(0);
        // Incoming files are always under "in", which the Merge calls and IncomingBytes use.
        ASSERT_TRUE(WriteDataFile(path, "in", table, header, false));
    }
    // Returns each incoming record's raw bytes, indexed by its position in the file.
    static std::vector<std::string> IncomingBytes(const std::string& path) {
        RecFileHeader header{};
        SiteTableList sites;
        EXPECT_EQ(ReadSiteFile(path, "in", header, sites), TransferOk);
        std::vector<std::string> bytes;
        for (int i = 0; i < sites.Count(); ++i)
            bytes.push_back(RecordBytes(sites.At(i)));
        return bytes;
    }
};

TEST_F(FileWizMerge, NewAddressesAreAddedInFileOrderAndSavedUnderTheMasterPassword) {
    LogIn("kim", "pw", {A});
    // C and B are both new to a table holding A, so no duplicate dialog opens and they follow A in
    // file order.
    MakeIncoming(Temp("in.pwd"), {C, B});
    auto w = Merge(Temp("in.pwd"), "in");
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);
    EXPECT_EQ(TableSites(), (std::vector<Site>{A, C, B}));
    EXPECT_EQ(FileSites(DataFile("kim"), "pw"), (std::vector<Site>{A, C, B}));
    EXPECT_EQ(w->Counts().added, 2);
    EXPECT_EQ(w->pbProgress->value(), w->pbProgress->maximum());
}

TEST_F(FileWizMerge, MergingTheUsersOwnFileWithSkipForAllAsksOnceAndChangesNothing) {
    LogIn("kim", "pw", {A, B, C});
    const std::string before = ReadBytes(DataFile("kim"));
    // The one queued answer checks that the dialog shows A's URL, the stored id and the incoming
    // password in plain text, then ticks "all" and skips.
    host.answers.push_back(OnDupli([](TFFileWizDupli& d) {
        EXPECT_EQ(FromQString(d.eUrl->text()), A.url);
        EXPECT_EQ(FromQString(d.eOldId->text()), A.id);
        EXPECT_EQ(FromQString(d.eNewPwd->text()), A.pwd) << "passwords in plain text";
        d.cbAll->setChecked(true);
        d.btnPassClick();
    }));
    // Merging the user's own file under the master password makes every incoming record a
    // duplicate.
    auto w = Merge(DataFile("kim"), "pw");
    // One dialog only: the for-all skip decides the other two duplicates.
    EXPECT_EQ(host.dialogs, std::vector<std::string>{"FFileWizDupli"});
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);
    EXPECT_EQ(TableSites(), (std::vector<Site>{A, B, C}));
    EXPECT_EQ(FileSites(DataFile("kim"), "pw"), (std::vector<Site>{A, B, C}));
    // All three records are kept, and the standing choice stays at skip after the merge.
    EXPECT_EQ(w->Counts().kept, 3);
    EXPECT_EQ(w->Standing, scSkip);
    EXPECT_EQ(ReadBytes(DataFile("kim")), before) << "saved again with the same sites and header";
}

TEST_F(FileWizMerge, OverwriteKeepsThePositionAndEveryByteOfTheIncomingRecord) {
    struct Case {
        const char* name;
        bool forAll;
        std::vector<std::string> dialogs;
        int standingAfter;
    };
    // For all, one dialog decides both duplicates and the standing choice stays at overwrite; one
    // by one, each duplicate gets its own dialog and the standing choice is scNone.
    const Case cases[] = {
        {"ForAll", true, {"FFileWizDupli"}, scOverwrite},
        {"OneByOne", false, {"FFileWizDupli", "FFileWizDupli"}, scNone},
    };
    for (const Case& k : cases) {
        host.dialogs.clear();
        LogIn("kim", "pw", {A, B, C});
        // C2 hits C at index 2, X is new, and A2 hits A at index 0.
        MakeIncoming(Temp("in.pwd"), {C2, X, A2});
        // One answer per expected dialog; the lambdas capture k by reference, which holds while
        // the merge in this iteration runs.
        for (int i = 0; i < static_cast<int>(k.dialogs.size()); ++i)
            host.answers.push_back(OnDupli([&](TFFileWizDupli& d) {
                d.cbAll->setChecked(k.forAll);
                d.btnOverwriteClick();
            }));
        auto w = Merge(Temp("in.pwd"), "in");
        EXPECT_EQ(host.dialogs, k.dialogs) << k.name;
        // Each overwritten site keeps its place, and the one new site, X, goes at the end.
        EXPECT_EQ(TableSites(), (std::vector<Site>{A2, B, C2, X})) << k.name;
        EXPECT_EQ(FileSites(DataFile("kim"), "pw"), (std::vector<Site>{A2, B, C2, X})) << k.name;
        const std::vector<std::string> incoming = IncomingBytes(Temp("in.pwd"));
        // Incoming index 2 is A2, 0 is C2 and 1 is X; matching whole records shows that even the
        // bytes behind the terminators come from the incoming file.
        EXPECT_EQ(RecordBytes(state.SiteTable.At(0)), incoming[2]) << k.name;
        EXPECT_EQ(RecordBytes(state.SiteTable.At(2)), incoming[0]) << k.name;
        EXPECT_EQ(RecordBytes(state.SiteTable.At(3)), incoming[1]) << k.name;
        EXPECT_EQ(w->Counts().replaced, 2) << k.name;
        EXPECT_EQ(w->Standing, k.standingAfter) << k.name;
    }
}

TEST_F(FileWizMerge, ANewNameMustBeGivenAndFreeInTheMergesTable) {
    LogIn("kim", "pw", {A});
    // X arrives first and is added; A2 then collides with A.
    MakeIncoming(Temp("in.pwd"), {X, A2});
    // Filled inside the last URL-change answer with the messages shown while that dialog is up.
    std::vector<std::string> shownInDialog;
    // Rename is clicked twice because the first URL-change answer cancels, which leaves the
    // duplicate dialog open with no action taken.
    host.answers.push_back(OnDupli([&](TFFileWizDupli& d) {
        d.cbAll->setChecked(true); // no lasting effect with a new name
        d.btnRenameClick();
        EXPECT_EQ(d.Action(), daNone) << "cancelled: the duplicate dialog stays to choose again";
        d.btnRenameClick();
    }));
    // The first URL-change dialog opens with the incoming URL and is cancelled.
    host.answers.push_back(OnCngName([&](TFFileWizCngName& n) {
        EXPECT_EQ(FromQString(n.eUrl->text()), A2.url);
        n.btnCancelClick();
    }));
    // Empty, A's URL and X's URL are each refused before a free one is taken; X was added earlier
    // by this merge, so the check must look at the merge's own table.
    host.answers.push_back(OnCngName([&](TFFileWizCngName& n) {
        for (const std::string& url : {std::string(), A.url, X.url, std::string("http://renamed.example/")}) {
            n.eUrl->setText(QString::fromStdString(url));
            n.btnOkayClick();
        }
        shownInDialog = Shown();
        // Only the last, accepted URL ends up in NewUrl.
        EXPECT_EQ(n.NewUrl, "http://renamed.example/");
    }));
    auto w = Merge(Temp("in.pwd"), "in");
    EXPECT_EQ(shownInDialog,
              (std::vector<std::string>{"FFileWizCngName/msgErrorEmptyUrl/16", "FFileWizCngName/msgErrorExistSite/16",
                                        "FFileWizCngName/msgErrorExistSite/16"}));
    EXPECT_EQ(host.dialogs, (std::vector<std::string>{"FFileWizDupli", "FFileWizCngName", "FFileWizCngName"}));
    Site renamed = A2;
    renamed.url = "http://renamed.example/";
    // The renamed record goes in after X, at the end.
    EXPECT_EQ(TableSites(), (std::vector<Site>{A, X, renamed}));
    EXPECT_EQ(FileSites(DataFile("kim"), "pw"), (std::vector<Site>{A, X, renamed}));
    // Every byte but the address is the incoming record's.
    std::string expected = IncomingBytes(Temp("in.pwd"))[1];
    // Expected record: the incoming A2 bytes with only the URL set through setUrl, so every other
    // byte must match.
    std::unique_ptr<RecSite> withNewUrl = NewSite();
    std::memcpy(withNewUrl.get(), expected.data(), sizeof(RecSite));
    withNewUrl->setUrl(renamed.url);
    EXPECT_EQ(RecordBytes(state.SiteTable.At(2)), RecordBytes(*withNewUrl));
    // A rename leaves no standing choice even with "all" ticked.
    EXPECT_EQ(w->Standing, scNone);
    EXPECT_EQ(w->Counts().renamed, 1);
}

TEST_F(FileWizMerge, ADamagedFileChangesNothing) {
    LogIn("kim", "pw", {A});
    const std::string before = ReadBytes(DataFile("kim"));
    MakeIncoming(Temp("in.pwd"), {X, C});
    // Cut inside the last record.
    std::filesystem::resize_file(Temp("in.pwd"), std::filesystem::file_size(Temp("in.pwd")) - 10);
    auto w = Merge(Temp("in.pwd"), "in");
    // X was complete and came first, yet the table stays only A: a damaged file adds nothing at
    // all.
    EXPECT_EQ(Shown(), std::vector<std::string>{"FFileWiz/msgErrorAddDamageFile/16"});
    EXPECT_EQ(w->CurrentPage(), TFFileWiz::PageAddIndex);
    EXPECT_EQ(TableSites(), std::vector<Site>{A});
    EXPECT_EQ(ReadBytes(DataFile("kim")), before);
}

TEST_F(FileWizMerge, ALogOutUnderItsDialogsClosesEverythingAndSavesNothingForAnyone) {
    struct Case {
        const char* name;
        bool inCngName;  // the log-out comes while the URL-change dialog is up
        bool hostCloses; // the log-out closes the wizard through its host (else the wizard sees it itself)
    };
    // The log-out comes under the duplicate dialog, under the URL-change dialog, or with the host
    // not closing the wizard, in which case the wizard must notice the switch itself.
    const Case cases[] = {
        {"UnderTheDuplicateDialog", false, true},
        {"UnderTheUrlChangeDialog", true, true},
        {"UnnoticedByTheHost", false, false},
    };
    for (const Case& k : cases) {
        host.dialogs.clear();
        host.answers.clear();
        // Lee's file is made first, so the log-out can switch to an existing user; kim is then the
        // one who merges.
        LogIn("lee", "pw2", {X});
        const std::string leeFile = ReadBytes(DataFile("lee"));
        LogIn("kim", "pw", {A, B});
        const std::string kimFile = ReadBytes(DataFile("kim"));
        // C is added first, so the first dialog comes at A2 while the merge is under way.
        MakeIncoming(Temp("in.pwd"), {C, A2, X});
        // Both flags start true and only turn false if the dialog has been hidden, so an unclosed
        // dialog fails the check.
        bool dupliShown = true, cngShown = true;
        // Set before Next because the dialog answers read the wizard's page during the run.
        TFFileWiz* wizard = nullptr;
        // The log-out closes the wizard through the host when the case says so, then logs lee in
        // while a dialog is still up.
        const auto logOut = [&] {
            if (k.hostCloses)
                host.CloseFileWizard();
            LogInExisting("lee", "pw2");
        };
        // On the URL-change path, rename opens that dialog and the log-out happens there;
        // otherwise the log-out comes here and overwrite is clicked after it.
        host.answers.push_back(OnDupli([&](TFFileWizDupli& d) {
            EXPECT_EQ(wizard->CurrentPage(), TFFileWiz::PageProgressIndex);
            if (k.inCngName) {
                d.btnRenameClick();
            } else {
                logOut();
                if (k.hostCloses)
                    dupliShown = d.isVisible();
                d.btnOverwriteClick(); // too late, or noticed by the wizard
            }
            // Read after btnRenameClick returns, when the URL-change answer has already logged
            // out.
            if (k.inCngName)
                dupliShown = d.isVisible();
        }));
        // The URL-change answer logs out, records whether the dialog is still shown, then tries to
        // accept a URL too late.
        host.answers.push_back(OnCngName([&](TFFileWizCngName& n) {
            logOut();
            cngShown = n.isVisible();
            n.eUrl->setText("http://late.example/");
            n.btnOkayClick();
        }));
        // Opened by hand rather than through Merge so that the wizard pointer is set before the
        // run opens any dialog.
        auto w = Open();
        wizard = w.get();
        Choose(*w, w->rbAddExec);
        w->feAddSet->setText(QString::fromStdString(Temp("in.pwd")));
        w->eAddPwd->setText("in");
        w->btnNextClick();
        w->RunOperationToEnd();
        // The run ends with the wizard hidden and Rejected, as Cancel would leave it.
        EXPECT_FALSE(w->OperationRunning()) << k.name;
        EXPECT_FALSE(w->isVisible()) << k.name;
        EXPECT_EQ(w->result(), QDialog::Rejected) << k.name;
        if (k.hostCloses) {
            EXPECT_FALSE(dupliShown) << k.name << ": closed as Cancel";
            if (k.inCngName) {
                EXPECT_FALSE(cngShown) << k.name << ": closed as Cancel";
            }
        }
        // Neither user's file changed, lee is logged in with only X, and the data folder holds
        // just the two data files, with no temporary file left.
        EXPECT_EQ(ReadBytes(DataFile("kim")), kimFile) << k.name;
        EXPECT_EQ(ReadBytes(DataFile("lee")), leeFile) << k.name;
        EXPECT_EQ(state.UserInfo.Id, "lee") << k.name;
        EXPECT_EQ(TableSites(), std::vector<Site>{X}) << k.name;
        EXPECT_EQ(FileNames(DataFolder()), (std::vector<std::string>{"kim.pwd", "lee.pwd"})) << k.name;
        EXPECT_TRUE(Shown().empty()) << k.name;
        // The host tracks the wizard until it is destroyed and then forgets it.
        EXPECT_EQ(host.OpenWizard(), w.get());
        w.reset();
        EXPECT_EQ(host.OpenWizard(), nullptr);
    }
}

TEST_F(FileWizMerge, TheWizardAndTheCorePathOfTheCommandLineWriteTheSameBytes) {
    LogIn("kim", "pw", {A, B});
    LoginState cli;
    ASSERT_NO_FATAL_FAILURE(LogInCopyElsewhere(cli, "kim", "pw"));

    MakeIncoming(Temp("in.pwd"), {C, A2, X});
    // The single dialog, at A2, overwrites A; C and X are added.
    host.answers.push_back(OnDupli([](TFFileWizDupli& d) { d.btnOverwriteClick(); }));
    auto w = Merge(Temp("in.pwd"), "in");
    ASSERT_EQ(w->CurrentPage(), TFFileWiz::PageEndIndex);

    // The core path: a copy of the user's table, each incoming record in file order, the duplicate
    // written over the stored one, then the save with the source's header.
    RecFileHeader header{};
    SiteTableList incoming;
    ASSERT_EQ(ReadSiteFile(Temp("in.pwd"), "in", header, incoming), TransferOk);
    SiteTableList table;
    // A record-by-record copy of cli's table is merged, so cli.SiteTable stays as loaded until the
    // save.
    for (int i = 0; i < cli.SiteTable.Count(); ++i) {
        std::unique_ptr<RecSite> copy = NewSite();
        *copy = cli.SiteTable.At(i);
        table.Append(std::move(copy));
    }
    for (int i = 0; i < incoming.Count(); ++i) {
        // Only a non-negative result, the index of the stored site with the same address, leads to
        // an overwrite, which keeps that stored site's URL.
        const int stored = AddIfNew(table, incoming.At(i));
        if (stored >= 0) {
            ASSERT_TRUE(OverwriteSite(table, stored, table.At(stored).url(), incoming.At(i)));
        }
    }
    TTableSave save(cli, std::move(table), header);
    ASSERT_TRUE(save.Run());
    // Equal data files and headers show that the wizard's merge and save match the core path
    // exactly.
    EXPECT_EQ(ReadBytes(DataFile("kim")), ReadBytes(cli.DataFilePath));
    EXPECT_EQ(std::memcmp(&state.FileHeader, &cli.FileHeader, sizeof(RecFileHeader)), 0);
}

} // namespace
