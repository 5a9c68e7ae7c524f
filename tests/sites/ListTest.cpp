// The site list: its rows and the selection panel, sorting by a header click, adding, modifying and
// deleting through rows that keep their own record, masking, opening a site, refused saves, and a list
// whose user is logged out while it is open.
#include "SitesFixture.h"
#include "uList.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Sites as the tests build them, in field order address, login, password, description and no-popup
// flag; only B sets the flag, and its address has no scheme and starts upper-case.
const Site A{"http://a.example/login", "ann", "s3cret", "Site A"};
const Site B{"B.EXAMPLE", "bob", "pw-b", "Domain B", true};
const Site C{"http://c.example/", "cat", "pw-c", "Site C"};
// Two accounts of one address.
const Site D1{"http://d.example/", "dan", "pw-d1", "D first"};
// D2 shares D1's address, so tests that act on one of the two check that the list works on the
// row's own record and not on the first match by address.
const Site D2{"http://d.example/", "dora", "pw-d2", "D second"};

class SiteList : public SitesTest {
protected:
    // Shows the list and then handles the pending events, so what showing queued has run before a
    // test reads the widgets.
    std::unique_ptr<TFList> OpenList() {
        auto list = std::make_unique<TFList>(state, host, nullptr);
        list->show();
        QCoreApplication::processEvents();
        return list;
    }

    // The rows as the list shows them: address and description, as code-page bytes.
    static std::vector<std::pair<std::string, std::string>> Rows(const TFList& list) {
        std::vector<std::pair<std::string, std::string>> rows;
        // Reads only top-level items, in view order, so after a sort the result is what the user
        // sees.
        for (int i = 0; i < list.ListView->topLevelItemCount(); ++i)
            rows.emplace_back(FromQString(list.ListView->topLevelItem(i)->text(0)),
                              FromQString(list.ListView->topLevelItem(i)->text(1)));
        return rows;
    }
    // Expected rows in the same pair form as Rows, so the two compare directly with EXPECT_EQ.
    static std::vector<std::pair<std::string, std::string>> RowsOf(const std::vector<Site>& sites) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const Site& s : sites)
            rows.emplace_back(s.url, s.description);
        return rows;
    }
    // Clears first so the selection is exactly the given rows. The order given does not matter:
    // {2, 1} selects rows 1 and 2. An empty list leaves nothing selected.
    static void Select(TFList& list, std::initializer_list<int> rows) {
        list.ListView->clearSelection();
        for (const int row : rows)
            list.ListView->topLevelItem(row)->setSelected(true);
    }

    // Runs the site editor the list opens: shown, then `edit` acts on it (typing, OK).
    void OnEditor(const std::function<void(TFListItem&)>& edit) {
        // Replaces any earlier hook, so each OnEditor call governs every modal dialog the list
        // runs after it; `edit` is captured by value to outlive the caller's argument.
        host.runModal = [this, edit](QDialog& dialog) {
            // Any dialog other than the site editor fails the test and is answered as rejected.
            auto* editor = dynamic_cast<TFListItem*>(&dialog);
            EXPECT_NE(editor, nullptr);
            if (editor == nullptr)
                return int(QDialog::Rejected);
            // Records the mode the list set before running the editor; the add and modify test
            // compares the sequence.
            editorModes.push_back(editor->Mode);
            editor->show();
            QCoreApplication::processEvents();
            edit(*editor);
            editor->hide();
            // Returns whatever result the editor holds after `edit`, so the list sees OK only if
            // `edit` pressed it.
            return editor->result();
        };
    }
    std::vector<int> editorModes;
};

TEST_F(SiteList, RowsFollowTheTableAndTheFirstSelectedRowShowsItsLogin) {
    LogIn("kim", "pw", {A, B, C});
    auto list = OpenList();
    EXPECT_EQ(Rows(*list), RowsOf({A, B, C}));
    EXPECT_FALSE(list->btnModi->isEnabled());
    EXPECT_FALSE(list->btnDel->isEnabled());
    EXPECT_TRUE(list->eId->text().isEmpty());

    // Rows 1 and 2 are selected; the panel shows row 1 (B), the topmost, although 2 was named
    // first.
    Select(*list, {2, 1});
    EXPECT_TRUE(list->btnModi->isEnabled());
    EXPECT_TRUE(list->btnDel->isEnabled());
    EXPECT_EQ(FromQString(list->eId->text()), B.id) << "the topmost selected row";
    EXPECT_EQ(FromQString(list->ePwd->text()), B.pwd);
    EXPECT_EQ(list->ePwd->echoMode(), QLineEdit::Password) << "masked as the main window masks";

    // An empty selection disables delete again and empties the panel.
    Select(*list, {});
    EXPECT_FALSE(list->btnDel->isEnabled());
    EXPECT_TRUE(list->ePwd->text().isEmpty());
}

TEST_F(SiteList, AHeaderClickSortsTheTableByUnsignedBytesAndSavesIt) {
    // The expected orders come from unsigned byte comparison: "B.example" precedes "a.example"
    // because 'B' is below 'a', and "a.example" precedes its longer form "a.example/long". The
    // Korean text's bytes are above 0x7F, so it sorts after all ASCII.
    const Site lowerA{"a.example", "1", "1", Cp("나")};
    const Site upperB{"B.example", "2", "2", "zeta"};
    const Site korean{Cp("가.example"), "3", "3", "Alpha"};
    const Site prefix{"a.example/long", "4", "4", Cp("가")};
    struct Case {
        const char* name;
        int column;
        std::vector<Site> sorted;
    };
    const Case cases[] = {
        {"ByAddress", 0, {upperB, lowerA, prefix, korean}},
        {"ByDescription", 1, {korean, upperB, prefix, lowerA}},
    };
    for (const Case& c : cases) {
        // Each case logs in afresh from the same unsorted order, so one case's saved sort does not
        // feed the next.
        LogIn("kim", "pw", {korean, lowerA, prefix, upperB});
        auto list = OpenList();
        list->ListViewColumnClick(c.column);
        // The click reorders the table in memory and the file on disk, not only the view.
        EXPECT_EQ(TableSites(), c.sorted) << c.name;
        EXPECT_EQ(StoredSites(), c.sorted) << c.name;
        EXPECT_EQ(Rows(*list), RowsOf(c.sorted)) << c.name;
        list->ListViewColumnClick(c.column); // ascending again, never reversed
        EXPECT_EQ(Rows(*list), RowsOf(c.sorted)) << c.name;
        // Reopening reads the rows back from the sorted table.
        list.reset();
        EXPECT_EQ(Rows(*OpenList()), RowsOf(c.sorted)) << c.name << ": the order stays";
    }
}

TEST_F(SiteList, AddAndModifyGoThroughTheEditorAndTheListFollows) {
    const Site N{"http://n.example/", "nan", "pw-n", "New"};
    LogIn("kim", "pw", {A, D1, D2});
    auto list = OpenList();

    // The extract box is cleared before typing; the test then expects the address stored exactly
    // as N.url.
    OnEditor([&](TFListItem& e) {
        e.cbExtractUrl->setChecked(false);
        for (auto [edit, text] :
             {std::pair{e.eUrl, N.url}, {e.eId, N.id}, {e.ePwd, N.pwd}, {e.eDescription, N.description}})
            e.SetEditBytes(*edit, text);
        e.btnOkayClick();
    });
    list->btnAddClick();
    // The new site is appended at the end and not sorted in.
    EXPECT_EQ(StoredSites(), (std::vector<Site>{A, D1, D2, N}));
    EXPECT_EQ(Rows(*list), RowsOf({A, D1, D2, N}));
    EXPECT_TRUE(list->ListView->selectedItems().isEmpty());

    // The second of two sites with one address: the editor shows and changes that one.
    Site shown;
    // Reads the editor's fields back as a Site; equality with D2 and not D1 shows it opened on row
    // 2's own record.
    OnEditor([&](TFListItem& e) {
        shown = {e.EditBytes(*e.eUrl), e.EditBytes(*e.eId), e.EditBytes(*e.ePwd), e.EditBytes(*e.eDescription),
                 e.cbNoPopup->isChecked()};
        e.SetEditBytes(*e.eId, "dora2");
        e.btnOkayClick();
    });
    Select(*list, {2});
    list->btnModiClick();
    EXPECT_EQ(shown, D2);
    Site changed = D2;
    changed.id = "dora2";
    EXPECT_EQ(StoredSites(), (std::vector<Site>{A, D1, changed, N}));
    EXPECT_EQ(editorModes, (std::vector<int>{TFListItem::ModeAddFromList, TFListItem::ModeModifyFromList}));
    // Stops here if no row is selected, before the panel is read.
    ASSERT_EQ(list->SelectedRows(), std::vector<int>{2}) << "the selection comes back to its position";
    EXPECT_EQ(FromQString(list->eId->text()), "dora2");
}

TEST_F(SiteList, DeleteRemovesTheRowsOwnRecordsAfterOneQuestion) {
    struct Case {
        const char* name;
        std::vector<Site> sites;
        std::initializer_list<int> selected;
        int answer;
        std::string question;
        std::vector<Site> left;
        std::vector<int> selectedAfter;
    };
    // A single row asks msgQtionDel and two or more ask msgQtionDelDupli. The selection then stays
    // at the first deleted index, clamped to the new last row. For example, deleting row 2 of
    // three selects row 1, and an empty list selects nothing.
    const Case cases[] = {
        {"One", {A, B, C}, {1}, IdYes, "FList/msgQtionDel/36", {A, C}, {1}},
        {"OneAnsweredNo", {A, B, C}, {1}, IdNo, "FList/msgQtionDel/36", {A, B, C}, {1}},
        {"TheLastRowSelectsTheNewLast", {A, B, C}, {2}, IdYes, "FList/msgQtionDel/36", {A, B}, {1}},
        {"TheOnlyRowLeavesNothingSelected", {A}, {0}, IdYes, "FList/msgQtionDel/36", {}, {}},
        {"TheSecondOfOneAddress", {D1, A, D2}, {2}, IdYes, "FList/msgQtionDel/36", {D1, A}, {1}},
        {"TheFirstOfOneAddress", {D1, A, D2}, {0}, IdYes, "FList/msgQtionDel/36", {A, D2}, {0}},
        {"ThreeApart", {A, D1, B, D2, C}, {0, 2, 4}, IdYes, "FList/msgQtionDelDupli/36", {D1, D2}, {0}},
        {"BothOfOneAddress", {D1, A, D2}, {0, 2}, IdYes, "FList/msgQtionDelDupli/36", {A}, {0}},
    };
    for (const Case& c : cases) {
        LogIn("kim", "pw", c.sites);
        auto list = OpenList();
        Select(*list, c.selected);
        // One answer for the one box the delete shows.
        messages.answers = {c.answer};
        list->btnDelClick();
        EXPECT_EQ(Shown(), std::vector<std::string>{c.question}) << c.name;
        // Disk, memory and view must all agree after each answer.
        EXPECT_EQ(StoredSites(), c.left) << c.name;
        EXPECT_EQ(TableSites(), c.left) << c.name;
        EXPECT_EQ(Rows(*list), RowsOf(c.left)) << c.name;
        EXPECT_EQ(list->SelectedRows(), c.selectedAfter) << c.name;
    }
}

TEST_F(SiteList, TheQuestionNamesTheRowOrTheCount) {
    LogIn("kim", "pw", {A, B, C});
    auto list = OpenList();
    Select(*list, {1});
    // Answering No keeps all rows, so rows 0 and 2 still mean A and C for the second delete.
    messages.answers = {IdNo};
    list->btnDelClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(B.url), std::string::npos) << messages.shown[0].text;
    Select(*list, {0, 2});
    messages.answers = {IdNo};
    list->btnDelClick();
    ASSERT_EQ(messages.shown.size(), 2u);
    // The second question carries the count of selected rows, 2, in its text.
    EXPECT_NE(messages.shown[1].text.find(Cp("선택한 2개")), std::string::npos) << messages.shown[1].text;
}

TEST_F(SiteList, ARefusedSaveChangesNothingAndIsReported) {
    LogIn("kim", "pw", {A, B, C});
    auto list = OpenList();
    // Read-only for the owner, so the save after Yes fails. The test expects one error box, with
    // table and rows untouched.
    std::filesystem::permissions(state.DataFilePath, std::filesystem::perms::owner_read);
    Select(*list, {0, 2});
    messages.answers = {IdYes};
    list->btnDelClick();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"FList/msgQtionDelDupli/36", "FList/msgErrorFileReadOnly/16"}))
        << "one report for the refusal";
    EXPECT_EQ(TableSites(), (std::vector<Site>{A, B, C}));
    EXPECT_EQ(Rows(*list), RowsOf({A, B, C}));
    std::filesystem::permissions(state.DataFilePath,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The unchanged file on disk shows the refused save wrote nothing.
    EXPECT_EQ(StoredSites(), (std::vector<Site>{A, B, C}));
}

TEST_F(SiteList, ThePasswordIsShownInClearOnlyAfterTheMasterPassword) {
    struct Case {
        const char* name;
        std::deque<bool> answers;
        bool logOutDuringPrompt;
        bool masked;
    };
    const Case cases[] = {
        {"RightPassword", {true}, false, false},
        {"Cancelled", {}, false, true},
        {"LoggedOutWhileThePromptWasUp", {true}, true, true},
    };
    for (const Case& c : cases) {
        LogIn("kim", "pw", {A});
        host.promptAnswers = c.answers;
        // CloseSiteDialogs stands for a logout while the prompt is up; even a right answer must
        // then keep the mask.
        host.whilePromptIsUp =
            c.logOutDuringPrompt ? std::function<void()>([this] { host.CloseSiteDialogs(); }) : std::function<void()>();
        auto list = OpenList();
        // host.hidden starts true, so the list opens masked.
        ASSERT_TRUE(list->cbMasking->isChecked()) << c.name;
        list->cbMasking->click();
        EXPECT_EQ(list->cbMasking->isChecked(), c.masked) << c.name;
        EXPECT_EQ(list->ePwd->echoMode() == QLineEdit::Password, c.masked) << c.name;
        // Cleared so the opens after the loop do not trigger a logout.
        host.whilePromptIsUp = nullptr;
    }
    // With passwords not hidden, the list opens unmasked, and masking needs no prompt.
    host.hidden = false;
    auto list = OpenList();
    EXPECT_FALSE(list->cbMasking->isChecked());
    EXPECT_EQ(list->ePwd->echoMode(), QLineEdit::Normal);
    list->cbMasking->click();
    EXPECT_EQ(list->ePwd->echoMode(), QLineEdit::Password) << "hidden at once, no prompt";
}

TEST_F(SiteList, DoubleClickOpensTheSelectedSiteAndOkRefreshesTheWindow) {
    LogIn("kim", "pw", {A, B});
    auto list = OpenList();
    // With nothing selected, a double-click opens nothing.
    list->ListViewDblClick();
    EXPECT_TRUE(host.opened.empty()) << "nothing selected";
    Select(*list, {1});
    list->ListViewDblClick();
    EXPECT_EQ(host.opened, std::vector<std::string>{B.url});
    EXPECT_TRUE(list->isVisible());

    // Escape closes the list as accepted here, and the host is told once that sites were saved.
    PressKey(list->ListView, Qt::Key_Escape);
    EXPECT_EQ(list->result(), QDialog::Accepted);
    EXPECT_EQ(host.saved, 1) << "the lookup and the detect scan run again";
}

TEST_F(SiteList, AListWhoseUserIsGoneSavesNothing) {
    struct Case {
        const char* name;
        bool duringQuestion; // else: while the editor is open over the list
    };
    const Case cases[] = {{"LoggedOutWhileTheDeleteQuestionWasUp", true}, {"LoggedOutUnderTheEditor", false}};
    for (const Case& c : cases) {
        LogIn("kim", "pw", {A, B, C});
        // Snapshot of the file's bytes, to show later that nothing was written.
        const std::string kimFile = ReadBytes(DataFile("kim"));
        auto list = OpenList();
        // The host reports this list as its open one, which CloseSiteDialogs acts on.
        EXPECT_EQ(host.OpenList(), list.get());
        // Logs the same user out and back in, so the state looks valid when the list resumes; the
        // list must still save nothing.
        const auto logOutAndIn = [this] {
            host.CloseSiteDialogs();
            LogIn("kim", "pw", {A, B, C}); // and in again before the list goes on
        };
        if (c.duringQuestion) {
            Select(*list, {0});
            messages.whileUp = logOutAndIn;
            messages.answers = {IdYes};
            list->btnDelClick();
        } else {
            OnEditor([&](TFListItem& e) {
                logOutAndIn();
                // CloseSiteDialogs has already hidden the editor before OK is pressed.
                EXPECT_FALSE(e.isVisible()) << c.name;
                e.SetEditBytes(*e.eUrl, "http://late.example/");
                e.btnOkayClick();
            });
            list->btnAddClick();
        }
        EXPECT_EQ(list->result(), QDialog::Rejected) << c.name;
        EXPECT_FALSE(list->isVisible()) << c.name;
        EXPECT_EQ(ReadBytes(DataFile("kim")), kimFile) << c.name;
        // A sort after the list was closed must not write either.
        list->ListViewColumnClick(0);
        EXPECT_EQ(ReadBytes(DataFile("kim")), kimFile) << c.name << ": no sort saved afterwards";
        EXPECT_EQ(host.saved, 0) << c.name;
        Shown();
    }
}

} // namespace
