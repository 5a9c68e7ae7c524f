// The site editor: what each mode shows, the domain extraction, the save rules, the byte limits, the
// masking, refused saves, the keys, and an editor whose user is logged out while it is open.
#include "SitesFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// A is stored with a full URL, B as an uppercase domain key with the no-pop-up box set, C with a
// full URL; their order is the table order that positions and expected tables below rely on.
const Site A{"http://a.example/login", "ann", "s3cret", "Site A"};
const Site B{"B.EXAMPLE", "bob", "pw-b", "Domain B", true};
const Site C{"http://c.example/", "cat", "pw-c", "Site C"};

// Every test starts logged in with A, B and C stored in that order.
class SiteEditor : public SitesTest {
protected:
    void SetUp() override {
        SitesTest::SetUp();
        LogIn("kim", "pw", {A, B, C});
    }

    // The four edits and the no-pop-up box as the editor holds them.
    static Site Fields(const TFListItem& e) {
        // EditBytes reads the code-page bytes as the editor will store them, so comparing with a
        // Site compares stored bytes, not displayed text.
        return {e.EditBytes(*e.eUrl), e.EditBytes(*e.eId), e.EditBytes(*e.ePwd), e.EditBytes(*e.eDescription),
                e.cbNoPopup->isChecked()};
    }
    // What the opener of modes 1, 2 and 5 gives.
    static void Give(TFListItem& e, const Site& s) {
        // Goes through SetEditBytes as an opener does, so bytes the code page cannot show survive;
        // Type below goes through QString as a user's typing does.
        e.SetEditBytes(*e.eUrl, s.url);
        e.SetEditBytes(*e.eId, s.id);
        e.SetEditBytes(*e.ePwd, s.pwd);
        e.SetEditBytes(*e.eDescription, s.description);
        e.cbNoPopup->setChecked(s.noPopup);
    }
    // What a user types over the fields.
    static void Type(TFListItem& e, const Site& s) {
        e.eUrl->setText(ToQString(s.url));
        e.eId->setText(ToQString(s.id));
        e.ePwd->setText(ToQString(s.pwd));
        e.eDescription->setText(ToQString(s.description));
        e.cbNoPopup->setChecked(s.noPopup);
    }
};

// ---- Showing -------------------------------------------------------------------------------------

enum class Focus { Url, Id, Okay };

// One row per editor mode: what the opener gives, the URL mode 4 looks up, and the title, fields,
// extraction box and focus the editor must show.
struct ModeCase {
    const char* name;
    int mode;
    std::optional<Site> given; // what the opener gives (modes 1, 2, 5)
    std::string editUrl;       // mode 4
    const char* title;         // UTF-8
    Site fields;
    bool extractChecked;
    bool extractEnabled;
    Focus focus;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class SiteEditorMode : public SiteEditor, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SiteEditorMode, ShowsItsTitleFieldsExtractionBoxAndFocus) {
    const ModeCase& c = GetParam();
    // The callback fills the editor as its opener would before it is shown.
    auto editor = Open(c.mode, [&](TFListItem& e) {
        if (c.given)
            Give(e, *c.given);
        e.EditUrl = c.editUrl;
    });
    EXPECT_EQ(FromQString(editor->windowTitle()), Cp(c.title));
    EXPECT_EQ(Fields(*editor), c.fields);
    EXPECT_EQ(editor->cbExtractUrl->isChecked(), c.extractChecked);
    EXPECT_EQ(editor->cbExtractUrl->isEnabled(), c.extractEnabled);
    // The starting URL is the edit's text before any extraction.
    EXPECT_EQ(editor->StartUrl, c.given ? c.given->url : c.fields.url);
    // Maps the row's Focus to the widget expected to hold the focus.
    QWidget* focus = c.focus == Focus::Url  ? static_cast<QWidget*>(editor->eUrl)
                     : c.focus == Focus::Id ? static_cast<QWidget*>(editor->eId)
                                            : static_cast<QWidget*>(editor->btnOkay);
    EXPECT_EQ(editor->focusWidget(), focus);
    // Opening shows no message box in any mode, even for a site that is no longer stored.
    EXPECT_TRUE(Shown().empty());
}

const Site ShopPage{"http://www.shop.example/cart", "", "", "Shop"};
const Site Captured{"http://www.new.co.kr/login", "neo", "matrix", "New"};

// Across the rows the box is enabled only when the URL is a full address, and checked when the URL
// is a domain key or has been reduced to one; an empty editor or a site missing from the table
// shows it checked but disabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiteEditorMode,
    ::testing::Values(
        ModeCase{"AddFromPageTakesTheDomain",
                 1,
                 ShopPage,
                 "",
                 "사이트 추가",
                 {"SHOP.EXAMPLE", "", "", "Shop"},
                 true,
                 true,
                 Focus::Id},
        ModeCase{"AddFromPageOfADomainKey",
                 1,
                 Site{"SHOP.EXAMPLE"},
                 "",
                 "사이트 추가",
                 {"SHOP.EXAMPLE"},
                 true,
                 false,
                 Focus::Id},
        ModeCase{"ModifyShownKeepsAFullUrl", 2, A, "", "사이트 수정", A, false, true, Focus::Url},
        ModeCase{"ModifyShownDomainKey", 2, B, "", "사이트 수정", B, true, false, Focus::Url},
        ModeCase{"AddFromListStartsEmpty", 3, std::nullopt, "", "사이트 추가", {}, true, false, Focus::Url},
        ModeCase{"ModifyFromListReadsTheTable", 4, std::nullopt, A.url, "사이트 수정", A, false, true, Focus::Url},
        ModeCase{"ModifyFromListOfADomainKey", 4, std::nullopt, B.url, "사이트 수정", B, true, false, Focus::Url},
        ModeCase{"ModifyFromListOfAMissingSite",
                 4,
                 std::nullopt,
                 "http://gone.example/",
                 "사이트 수정",
                 {},
                 true,
                 false,
                 Focus::Url},
        ModeCase{"CapturedLoginTakesTheDomain",
                 5,
                 Captured,
                 "",
                 "새 로그인 정보 저장",
                 {"NEW.CO.KR", "neo", "matrix", "New"},
                 true,
                 true,
                 Focus::Okay}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(SiteEditor, TheExtractionBoxSwitchesBetweenTheDomainAndTheFullUrl) {
    auto editor = Open(TFListItem::ModeAddFromPage, [](TFListItem& e) { Give(e, ShopPage); });
    ASSERT_EQ(editor->EditBytes(*editor->eUrl), "SHOP.EXAMPLE");
    // Unchecking brings back the full address the edit held before extraction.
    editor->cbExtractUrl->click(); // off: the full address again
    EXPECT_EQ(editor->EditBytes(*editor->eUrl), ShopPage.url);
    // Checked again, it extracts from whatever the edit then holds.
    editor->eUrl->setText(QStringLiteral("http://www.other.example/x"));
    editor->cbExtractUrl->click();
    // Checking again extracts from the edit's current text.
    EXPECT_EQ(editor->EditBytes(*editor->eUrl), "OTHER.EXAMPLE");
    editor->cbExtractUrl->click();
    // Unchecking restores the text from just before that check, not the page's first URL.
    EXPECT_EQ(editor->EditBytes(*editor->eUrl), "http://www.other.example/x");
    editor->btnOkayClick();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // The box was off at OK, so the full URL is stored, with the description from the page.
    EXPECT_EQ(StoredSites().back(), (Site{"http://www.other.example/x", "", "", "Shop"}));

    // A URL typed into an empty editor is stored as typed, never reduced to its domain.
    auto typed = Open(TFListItem::ModeAddFromList);
    typed->eUrl->setText(QStringLiteral("http://typed.example/page"));
    typed->btnOkayClick();
    EXPECT_EQ(StoredSites().back().url, "http://typed.example/page");
}

// ---- Saving --------------------------------------------------------------------------------------

struct SaveCase {
    // One save row: answers are queued for the question boxes, messages lists the expected box
    // keys, an empty table means the table is unchanged, and closes says whether OK closes the
    // editor.
    const char* name;
    int mode;
    std::string editUrl;       // mode 4
    std::optional<Site> given; // modes 1, 2, 5
    std::optional<Site> typed; // typed over the fields before OK
    bool removeAMeanwhile;     // another dialog deletes site A (and saves) while the editor is open
    std::deque<int> answers;
    std::vector<std::string> messages;
    std::vector<Site> table; // afterwards, in memory and in the file; empty: as before
    bool closes;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class SiteEditorSave : public SiteEditor, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SiteEditorSave, FollowsTheRules) {
    const SaveCase& c = GetParam();
    auto editor = Open(c.mode, [&](TFListItem& e) {
        e.EditUrl = c.editUrl;
        if (c.given)
            Give(e, *c.given);
    });
    if (c.typed)
        Type(*editor, *c.typed);
    std::vector<Site> before = {A, B, C};
    // The delete and its save come after the editor has opened and, in mode 4, read A from the
    // table.
    if (c.removeAMeanwhile) {
        state.SiteTable.Delete(0);
        ASSERT_TRUE(TDataOperation(state).SaveData());
        before = {B, C};
    }
    // Answers are queued only now, so opening the editor cannot use any of them up.
    messages.answers = c.answers;
    editor->btnOkayClick();

    EXPECT_EQ(Shown(), c.messages);
    const std::vector<Site>& after = c.table.empty() ? before : c.table;
    EXPECT_EQ(TableSites(), after);
    EXPECT_EQ(StoredSites(), after);
    EXPECT_EQ(editor->isVisible(), !c.closes);
    // A result of 0 means the dialog is still open and has no result.
    EXPECT_EQ(editor->result(), c.closes ? QDialog::Accepted : 0);
    EXPECT_EQ(host.saved, c.closes ? 1 : 0) << "the main window refreshes after a save only";
    if (!c.closes && c.typed) {
        EXPECT_EQ(Fields(*editor), *c.typed) << "the user's input stays";
    }
}

// B2 shares B's domain key, A2 shares A's URL, A3 has a URL no site has, and AtC has C's URL with
// A's other fields.
const Site N{"http://n.example/", "nn", "pn", "New"};
const Site B2{"B.EXAMPLE", "bob2", "pw2", "B again"};
const Site A2{"http://a.example/login", "ann2", "new", "A changed"};
const Site A3{"http://a3.example/", "ann", "s3cret", "Site A"};
const Site AtC{"http://c.example/", "ann", "s3cret", "Site A"};

INSTANTIATE_TEST_SUITE_P(
    Cases, SiteEditorSave,
    ::testing::Values(
        SaveCase{"AddingANewSiteAppendsIt", 3, "", std::nullopt, N, false, {}, {}, {A, B, C, N}, true},
        SaveCase{"AddingAStoredUrlWithYesReplacesItInPlace",
                 3,
                 "",
                 std::nullopt,
                 B2,
                 false,
                 {IdYes},
                 {"FListItem/msgQtionSiteExist/36"},
                 {A, B2, C},
                 true},
        SaveCase{"AddingAStoredUrlWithNoChangesNothing",
                 3,
                 "",
                 std::nullopt,
                 B2,
                 false,
                 {IdNo},
                 {"FListItem/msgQtionSiteExist/36"},
                 {},
                 false},
        SaveCase{"AddingThePageOfAStoredDomainAsksToo",
                 1,
                 "",
                 Site{"http://www.b.example/login", "", "", "Bee"},
                 std::nullopt,
                 false,
                 {IdYes},
                 {"FListItem/msgQtionSiteExist/36"},
                 {A, Site{"B.EXAMPLE", "", "", "Bee"}, C},
                 true},
        SaveCase{"ModifyingWithTheSameUrlReplacesInPlace", 4, A.url, std::nullopt, A2, false, {}, {}, {A2, B, C}, true},
        SaveCase{"ModifyingTheShownSiteReplacesInPlace", 2, "", A, A2, false, {}, {}, {A2, B, C}, true},
        SaveCase{
            "ModifyingTheUrlToANewOneKeepsThePosition", 4, A.url, std::nullopt, A3, false, {}, {}, {A3, B, C}, true},
        SaveCase{"ModifyingTheUrlIntoAnotherSitesIsRefused",
                 4,
                 A.url,
                 std::nullopt,
                 AtC,
                 false,
                 {},
                 {"FListItem/msgErrorSiteExist/16"},
                 {},
                 false},
        SaveCase{"ModifyingTheUrlIntoAnEarlierSitesIsRefused",
                 4,
                 C.url,
                 std::nullopt,
                 Site{A.url, "cat", "pw-c", "Site C"},
                 false,
                 {},
                 {"FListItem/msgErrorSiteExist/16"},
                 {},
                 false},
        SaveCase{"ModifyingASiteRemovedMeanwhileAppendsIt", 4, A.url, std::nullopt, A2, true, {}, {}, {B, C, A2}, true},
        SaveCase{"AnEmptyUrlIsRefused",
                 3,
                 "",
                 std::nullopt,
                 Site{"", "nn", "pn"},
                 false,
                 {},
                 {"FListItem/msgErrorUrl/16"},
                 {},
                 false}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(SiteEditor, AnEmptyUrlPutsTheFocusIntoTheUrlEdit) {
    auto editor = Open(TFListItem::ModeAddFromList);
    editor->eId->setText(QStringLiteral("nn"));
    editor->eDescription->setFocus();
    // The description had the focus, yet after the empty-URL error it moves to the URL edit.
    editor->btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FListItem/msgErrorUrl/16"});
    EXPECT_EQ(editor->focusWidget(), editor->eUrl);
}

// Of two sites with one address, the one the opener names by its position is changed; a position that
// no longer holds that address falls back to the first site with it.
TEST_F(SiteEditor, ThePositionGivenPicksTheSiteAmongSitesWithOneAddress) {
    // The twin has A's URL, so the URL alone cannot tell the two apart.
    const Site twin{A.url, "twin", "pw-t", "Twin of A"};
    struct Case {
        int position;
        std::vector<Site> after;
    };
    // Positions are zero-based: 1 is the twin and changes it, while -1, 2 (C's position, another
    // URL) and 7 (past the end) all fall back to the first site with A's URL, index 0.
    const Case cases[] = {
        {1, {A, Site{A.url, "twin", "changed", "Twin of A"}, C}},
        {-1, {Site{A.url, "ann", "changed", "Site A"}, twin, C}},
        {2, {Site{A.url, "ann", "changed", "Site A"}, twin, C}},
        {7, {Site{A.url, "ann", "changed", "Site A"}, twin, C}},
    };
    for (const Case& c : cases) {
        // Logging in again resets the table and the file for each case.
        LogIn("kim", "pw", {A, twin, C});
        auto editor = Open(TFListItem::ModeModifyFromList, [&](TFListItem& e) {
            e.EditUrl = A.url;
            e.EditPosition = c.position;
        });
        editor->ePwd->setText(QStringLiteral("changed"));
        editor->btnOkayClick();
        EXPECT_EQ(StoredSites(), c.after) << c.position;
        EXPECT_TRUE(Shown().empty()) << c.position;
    }
}

// ---- Bytes ---------------------------------------------------------------------------------------

// Each field takes as many code-page bytes as the record holds, counted in bytes (a Korean character
// is two), and the full width is stored and read back whole.
TEST_F(SiteEditor, FieldsTakeTheirWidthInCodePageBytesAndKeepItWhole) {
    auto editor = Open(TFListItem::ModeAddFromList);
    const QString ga = QString::fromUtf8("가");
    struct Case {
        QLineEdit* edit;
        int width;
    };
    // Widths in code-page bytes: 2048 for URL and description, 256 for id and password.
    const Case cases[] = {{editor->eUrl, 2048}, {editor->eId, 256}, {editor->ePwd, 256}, {editor->eDescription, 2048}};
    for (const Case& c : cases) {
        // One byte short of the width: a Korean character no longer fits, a Latin letter does.
        TypeText(c.edit, QString(c.width / 2 - 1, ga[0]) + QStringLiteral("a"));
        // A two-byte character no longer fits in the one byte left and is refused, so the length
        // stays 255.
        TypeText(c.edit, ga);
        EXPECT_EQ(editor->EditBytes(*c.edit).size(), static_cast<std::size_t>(c.width - 1)) << c.width;
        // Only "b" fits, filling the 256 bytes, and "c" is dropped; the stored id below is 127
        // Korean characters plus "ab".
        TypeText(c.edit, QStringLiteral("bc"));
        EXPECT_EQ(editor->EditBytes(*c.edit).size(), static_cast<std::size_t>(c.width)) << c.width;
    }
    // Captured before OK, so the stored site must equal the fields byte for byte.
    const Site typed = Fields(*editor);
    editor->btnOkayClick();
    ASSERT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(StoredSites().back(), typed);
    std::string id;
    for (int i = 0; i < 127; ++i)
        id += Cp("가");
    EXPECT_EQ(StoredSites().back().id, id + "ab");
}

// Texts the opener gives are the stored bytes: a byte the code page cannot show survives an edit of
// another field, and a text longer than its field is cut without splitting a character.
TEST_F(SiteEditor, GivenBytesStayAsTheyAreAndLongOnesAreCutAtACharacter) {
    const Site odd{"http://odd.example/", "odd", "pw", std::string("Caf\xFF") + Cp(" 카페")};
    LogIn("kim", "pw", {A, odd});
    auto editor = Open(TFListItem::ModeModifyFromList, [&](TFListItem& e) { e.EditUrl = odd.url; });
    // The 0xFF byte comes back unchanged from the table, though the code page cannot show it.
    ASSERT_EQ(editor->EditBytes(*editor->eDescription), odd.description);
    editor->ePwd->setText(QStringLiteral("new"));
    editor->btnOkayClick();
    // Only the password changed; the description keeps its odd byte.
    EXPECT_EQ(StoredSites().back(), (Site{odd.url, "odd", "new", odd.description}));

    // 255 Latin letters and a Korean character are 257 bytes: the character does not fit half.
    const std::string longId = std::string(255, 'x') + Cp("가");
    auto captured = Open(TFListItem::ModeCaptured, [&](TFListItem& e) {
        Give(e, Site{"http://long.example/login", longId, std::string(300, 'p'), "Long"});
    });
    // The two-byte character at bytes 256 and 257 does not fit, so the id is cut to the 255
    // letters rather than to half a character.
    EXPECT_EQ(captured->EditBytes(*captured->eId), std::string(255, 'x'));
    // 300 letters are cut to the password's 256 bytes.
    EXPECT_EQ(captured->EditBytes(*captured->ePwd), std::string(256, 'p'));
}

// ---- Masking -------------------------------------------------------------------------------------

TEST_F(SiteEditor, ThePasswordIsShownInClearOnlyAfterTheMasterPassword) {
    struct Case {
        const char* name;
        bool hidden;             // the main window hides passwords
        std::deque<bool> prompt; // the prompt's answers
        bool logOutWhilePromptIsUp;
        bool maskedAfterClick; // after one click on cbMasking
        int prompts;
    };
    // Only a hidden password asks for the master password: a right answer reveals it; a wrong
    // answer, a cancelled prompt or a log-out while the prompt is up keeps it masked; a password
    // already in clear is hidden at once without a prompt.
    const Case cases[] = {
        {"RightPasswordReveals", true, {true}, false, false, 1},
        {"WrongOrCancelledPromptKeepsItMasked", true, {false}, false, true, 1},
        {"ALogOutDuringThePromptKeepsItMasked", true, {true}, true, true, 1},
        {"ShownInClearHidesAtOnceWithoutAsking", false, {}, false, true, 0},
    };
    for (const Case& c : cases) {
        // A fresh host per case, so prompts counts from zero.
        host = FakeSiteHost{};
        host.hidden = c.hidden;
        host.promptAnswers = c.prompt;
        auto editor = Open(TFListItem::ModeModifyFromList, [](TFListItem& e) { e.EditUrl = A.url; });
        // Closes the site dialogs while the prompt is up, so even the prompt's true answer must
        // leave the password masked.
        if (c.logOutWhilePromptIsUp)
            host.whilePromptIsUp = [&] { host.CloseSiteDialogs(); };
        EXPECT_EQ(editor->cbMasking->isChecked(), c.hidden) << c.name;
        EXPECT_EQ(editor->ePwd->echoMode(), c.hidden ? QLineEdit::Password : QLineEdit::Normal) << c.name;
        editor->cbMasking->click();
        EXPECT_EQ(editor->cbMasking->isChecked(), c.maskedAfterClick) << c.name;
        EXPECT_EQ(editor->ePwd->echoMode(), c.maskedAfterClick ? QLineEdit::Password : QLineEdit::Normal) << c.name;
        EXPECT_EQ(host.prompts, c.prompts) << c.name;
        // Showing or hiding never changes the password's bytes.
        EXPECT_EQ(editor->EditBytes(*editor->ePwd), A.pwd) << c.name;
    }
}

// ---- Refused and failed saves ----------------------------------------------------------------------

TEST_F(SiteEditor, ASaveRefusedBecauseAnotherProgramChangedTheFileChangesNothingAndCanBeRepeated) {
    auto editor = Open(TFListItem::ModeAddFromList);
    Type(*editor, N);
    // Another program adds a site to the file meanwhile.
    const Site theirs{"http://theirs.example/", "t", "pt", "Theirs"};
    {
        // A second login state on the same file stands in for another program: it loads, appends
        // and saves, so the file differs from what the editor's state read.
        LoginState other;
        other.UserInfo = {"pw", "kim"};
        other.Config.CreateBackup = false;
        other.DataFilePath = state.DataFilePath;
        ASSERT_TRUE(TDataOperation(other).LoadData(other.DataFilePath, "pw", other.FileHeader));
        other.SiteTable.Append(Record(theirs));
        ASSERT_TRUE(TDataOperation(other).SaveData());
    }
    editor->btnOkayClick();
    // The save is refused with the file-changed message instead of overwriting the other program's
    // site.
    EXPECT_EQ(Shown(), std::vector<std::string>{"FListItem/msgErrorFileChanged/16"});
    EXPECT_EQ(StoredSites(), (std::vector<Site>{A, B, C, theirs}));
    // After the refusal the table is read again, so memory matches the file as it is now.
    EXPECT_EQ(TableSites(), StoredSites()) << "the table is read again: the file as it is now";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Fields(*editor), N);
    EXPECT_EQ(host.saved, 0);

    // The repeated OK works on the re-read table and appends N after the other program's site.
    editor->btnOkayClick(); // again, on the file as it is now
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(StoredSites(), (std::vector<Site>{A, B, C, theirs, N}));
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(host.saved, 1);
}

TEST_F(SiteEditor, ASaveRefusedByAReadOnlyFileKeepsTheSiteAsItWas) {
    auto editor = Open(TFListItem::ModeModifyFromList, [](TFListItem& e) { e.EditUrl = A.url; });
    Type(*editor, A2);
    // Owner read only, so the save is refused as read-only.
    std::filesystem::permissions(state.DataFilePath, std::filesystem::perms::owner_read);
    editor->btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FListItem/msgErrorFileReadOnly/16"});
    // The change made in memory for the save is undone, so memory matches the file.
    EXPECT_EQ(TableSites(), (std::vector<Site>{A, B, C})) << "the site in memory is as in the file";
    EXPECT_EQ(StoredSites(), (std::vector<Site>{A, B, C}));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(host.saved, 0);

    // With write permission back, the same OK succeeds and stores A2 in A's place.
    std::filesystem::permissions(state.DataFilePath,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    editor->btnOkayClick();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(StoredSites(), (std::vector<Site>{A2, B, C}));
    EXPECT_EQ(editor->result(), QDialog::Accepted);
}

TEST_F(SiteEditor, AFileThatCannotBeWrittenIsReportedAndTheChangeStaysInMemory) {
    auto editor = Open(TFListItem::ModeAddFromList);
    Type(*editor, N);
    // With the file gone the save cannot be written; unlike the refusals above, the editor closes
    // as accepted, keeps N in memory and tells the main window to refresh.
    std::filesystem::remove(state.DataFilePath);
    editor->btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FListItem/msgErrorToSave/16"});
    EXPECT_EQ(TableSites(), (std::vector<Site>{A, B, C, N}));
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(host.saved, 1);
}

// ---- Keys ----------------------------------------------------------------------------------------

TEST_F(SiteEditor, EnterMovesThroughTheEditsAndSavesFromTheDescription) {
    auto editor = Open(TFListItem::ModeAddFromList);
    Type(*editor, N);
    editor->eUrl->setFocus();
    QLineEdit* const chain[] = {editor->eUrl, editor->eId, editor->ePwd, editor->eDescription};
    // Return in each of the first three edits moves the focus on without closing the editor.
    for (int i = 0; i + 1 < 4; ++i) {
        PressKey(chain[i], Qt::Key_Return);
        EXPECT_EQ(editor->focusWidget(), chain[i + 1]) << i;
        EXPECT_EQ(editor->result(), 0);
    }
    // Key_Enter, the keypad key, in the description edit saves and closes.
    PressKey(editor->eDescription, Qt::Key_Enter);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(StoredSites().back(), N);
}

TEST_F(SiteEditor, EscapeAnywhereCancelsWithoutAWord) {
    std::unique_ptr<TFListItem> editor;
    // The lambdas capture editor by reference, so each call reaches the editor opened for the
    // current pass.
    const std::function<QWidget*()> controls[] = {
        [&] { return editor->eUrl; },      [&] { return editor->eId; },          [&] { return editor->ePwd; },
        [&] { return editor->cbMasking; }, [&] { return editor->eDescription; }, [&] { return editor->cbNoPopup; },
        [&] { return editor->btnOkay; },   [&] { return editor->cbExtractUrl; }};
    for (const auto& control : controls) {
        editor = Open(TFListItem::ModeAddFromList);
        Type(*editor, N);
        PressKey(control(), Qt::Key_Escape);
        // The class name tells which control failed to cancel.
        EXPECT_EQ(editor->result(), QDialog::Rejected) << control()->metaObject()->className();
        EXPECT_FALSE(editor->isVisible());
    }
    // No box, no change to the file and no save reported across all eight cancels.
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(StoredSites(), (std::vector<Site>{A, B, C}));
    EXPECT_EQ(host.saved, 0);
}

// ---- Logged out under the editor -------------------------------------------------------------------

TEST_F(SiteEditor, AnEditorWhoseUserIsGoneSavesNothing) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile; // while the editor is open
        bool duringQuestion;             // ... while the "replace?" question is up
    };
    // LoggedOut clears the user and table, AnotherUserLoggedIn logs in another user, the third
    // points the same user at a copy of the file, and the last two run while the replace question
    // is up.
    const Case cases[] = {
        {"LoggedOut",
         [this] {
             host.CloseSiteDialogs();
             state.UserInfo = RecUserInfo{};
             ClearSiteTable(state);
         },
         false},
        {"AnotherUserLoggedIn", [this] { LogIn("lee", "pw2", {C}); }, false},
        {"TheSameUserWithAnotherDataFile",
         [this] {
             std::filesystem::copy_file(state.DataFilePath, DataFile("moved"));
             state.DataFilePath = DataFile("moved");
         },
         false},
        {"LoggedOutWhileTheQuestionWasUp",
         [this] {
             host.CloseSiteDialogs();
             state.UserInfo = RecUserInfo{};
         },
         true},
        {"LoggedOutAndInAgainWhileTheQuestionWasUp",
         [this] {
             host.CloseSiteDialogs();
             LogIn("kim", "pw", {A, B, C});
         },
         true},
    };
    for (const Case& c : cases) {
        LogIn("kim", "pw", {A, B, C});
        // Snapshot of the original user's file, which must come out unchanged in every case.
        const std::string kimFile = ReadBytes(DataFile("kim"));
        auto editor = Open(TFListItem::ModeAddFromList);
        EXPECT_EQ(host.OpenEditor(), editor.get());
        // B2 repeats B's domain key, so it brings up the replace question where the case needs it;
        // N adds without a question.
        Type(*editor, c.duringQuestion ? B2 : N);
        if (c.duringQuestion)
            messages.whileUp = c.meanwhile;
        else
            c.meanwhile();
        // Snapshot of whatever file the state points to now: the other user's or the copy after
        // meanwhile, or still the original file when meanwhile waits for the question.
        const std::string otherFile = ReadBytes(state.DataFilePath);
        // Yes answers the question if it comes, so only the log-out can stop the save.
        messages.answers = {IdYes};
        editor->btnOkayClick();

        // In every case the editor closes as cancelled and nothing is written or reported.
        EXPECT_EQ(editor->result(), QDialog::Rejected) << c.name;
        EXPECT_FALSE(editor->isVisible()) << c.name;
        EXPECT_EQ(ReadBytes(DataFile("kim")), kimFile) << c.name;
        // Skipped when no data file path is set.
        if (!state.DataFilePath.empty())
            EXPECT_EQ(ReadBytes(state.DataFilePath), otherFile) << c.name;
        EXPECT_EQ(host.saved, 0) << c.name;
        messages.answers.clear();
        messages.whileUp = nullptr;
        // Empties the record of shown messages, so they do not count against the next case.
        Shown();
        // Destroying the editor must also leave the host with no open editor.
        editor.reset();
        EXPECT_EQ(host.OpenEditor(), nullptr) << c.name;
    }
}

} // namespace

namespace {

// ---- Texts ---------------------------------------------------------------------------------------

// Texts far longer than the editor was designed for, as another translation might have them.
const char* const LongFile = "[Default]\n"
                             "Font=Sans\n"
                             "[FListItem]\n"
                             "lbSite=Address of the web site\n"
                             "cbExtractUrl=Keep only the domain key of the address\n"
                             "lbPwd=Password of the site\n"
                             "cbMasking=Hide the password\n"
                             "cbNoPopup=Never bring Vorkey to the front by itself for this web site\n";

// Writes the long language file into the test home, selects the file named by the parameter and
// loads its font before logging in, so the editor is built with that language's texts.
class SiteEditorTexts : public SitesTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SitesTest::SetUp(); // both shipped language files
        WriteBytes(home_.Home() + "Language/Long.ini", LongFile);
        state.LanguageIniName = GetParam();
        LoadLanguageFont();
        LogIn("kim", "pw", {A});
    }
    // The language's charset and font name are globals; clearing them keeps later tests from
    // inheriting this language.
    void TearDown() override {
        LangCharset = 0;
        LangFontName.clear();
        SitesTest::TearDown();
    }
};

TEST_P(SiteEditorTexts, NoTextIsCutOffAndEveryFieldKeepsItsRoom) {
    auto e = Open(TFListItem::ModeModifyFromList, [](TFListItem& editor) { editor.EditUrl = A.url; });
    const std::initializer_list<LabelRow> rows = {
        {e->lbSite, e->eUrl}, {e->lbId, e->eId}, {e->lbPwd, e->ePwd}, {e->lbDescription, e->eDescription}};
    for (const LabelRow& row : rows) {
        SCOPED_TRACE(row.label->text().toStdString());
        // A label at least as wide as its size hint shows its whole text; it must end left of its
        // field, and the field keeps MinFieldWidth.
        EXPECT_GE(row.label->width(), row.label->sizeHint().width());
        EXPECT_LT(row.label->geometry().right(), row.field->x());
        EXPECT_GE(row.field->width(), MinFieldWidth);
    }
    for (const QWidget* whole : std::initializer_list<const QWidget*>{e->cbExtractUrl, e->cbMasking, e->cbNoPopup}) {
        SCOPED_TRACE(whole->objectName().toStdString());
        EXPECT_GE(whole->width(), whole->sizeHint().width());
    }
    // Every direct child of the dialog must lie fully inside it.
    for (const QWidget* control : e->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(e->rect().contains(control->geometry())) << control->metaObject()->className();
    // The extraction box under the URL edit, the masking box beside the password without touching it.
    EXPECT_EQ(e->cbExtractUrl->x(), e->eUrl->x());
    EXPECT_LT(e->ePwd->geometry().right(), e->cbMasking->x());
    // The dialog's height stays 173 in every language, the long texts included.
    EXPECT_EQ(e->height(), 173);
}

INSTANTIATE_TEST_SUITE_P(Languages, SiteEditorTexts, ::testing::Values("Korean.ini", "English.ini", "Long.ini"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Names each case after the file name up to its dot: Korean, English
                             // and Long.
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
