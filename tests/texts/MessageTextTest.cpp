// Message texts by key, message boxes and their format texts.
#include "TextsFixture.h"

#include <QMainWindow>

#include <climits>

// Messages are read from the form's section with "~" appended, not from the form's own section,
// and section and key match whatever their case. Each "|" becomes CR LF, also at either end. A
// missing key or section gives "Not Found!".
TEST_F(TextsTest, GetMessageTextLooksUpSectionWithTilde) {
    WriteLanguage("[FList]\n"
                  "msgQtionDel=in the form section\n"
                  "[FList~]\n"
                  "msgQtionDel=Delete this site?\n"
                  "msgThreeLines=one|two|three\n"
                  "msgEdges=|middle|\n"
                  "msgPlain=no breaks here\n");
    EXPECT_EQ(GetMessageText("FList", "msgQtionDel"), "Delete this site?");
    EXPECT_EQ(GetMessageText("flist", "MSGQTIONDEL"), "Delete this site?");
    EXPECT_EQ(GetMessageText("FList", "msgThreeLines"), "one\r\ntwo\r\nthree");
    EXPECT_EQ(GetMessageText("FList", "msgEdges"), "\r\nmiddle\r\n");
    EXPECT_EQ(GetMessageText("FList", "msgPlain"), "no breaks here");
    EXPECT_EQ(GetMessageText("FList", "msgMissing"), "Not Found!");
    EXPECT_EQ(GetMessageText("FStart", "msgQtionDel"), "Not Found!");
}

// A missing file, an empty name (which names the Language folder) and no bound name all give
// "Error!". The last holds even though a file has just been written.
TEST_F(TextsTest, GetMessageTextWithoutFileIsError) {
    languageName_ = "Missing.ini";
    EXPECT_EQ(GetMessageText("FList", "msgQtionDel"), "Error!");
    languageName_.clear(); // names the Language folder itself
    EXPECT_EQ(GetMessageText("FList", "msgQtionDel"), "Error!");
    BindLanguageName(nullptr);
    WriteLanguage("[FList~]\nmsgQtionDel=x\n", "");
    EXPECT_EQ(GetMessageText("FList", "msgQtionDel"), "Error!");
}

// The bound name and the file's contents are both read again at every lookup, so a rewritten file
// shows at once.
TEST_F(TextsTest, EveryLookupReadsTheFileAnew) {
    languageName_.clear();
    EXPECT_EQ(GetMessageText("FNewUser", "msgErrorId"), "Error!");
    WriteLanguage("[FNewUser~]\nmsgErrorId=first\n", "Korean.ini");
    languageName_ = "Korean.ini"; // the bound name is read at each lookup
    EXPECT_EQ(GetMessageText("FNewUser", "msgErrorId"), "first");
    WriteLanguage("[FNewUser~]\nmsgErrorId=second\n", "Korean.ini");
    EXPECT_EQ(GetMessageText("FNewUser", "msgErrorId"), "second");
}

TEST_F(TextsTest, BarAsSecondByteOfCharacterIsKept) {
    // In code pages such as 932, "|" and "%" can be the second byte of a character (0x83 0x7C). The
    // scan steps over whole characters; here with a lead byte of the run's code page before "|".
    ASSERT_TRUE(CodePage::Current().IsLeadByte(0x81));
    WriteLanguage(Cp("[FList~]\nmsg=가|나") + "\x81|\n");
    // Only the first bar becomes a line break; the bar after the lead byte stays as that
    // character's second byte.
    EXPECT_EQ(GetMessageText("FList", "msg"), Cp("가") + "\r\n" + Cp("나") + "\x81|");
    // The same stepping keeps "%s" after the lead byte from counting as a directive, so the
    // argument is not used.
    EXPECT_EQ(FormatMessageText("\x81%s", {std::string("a")}), "\x81%s");
}

TEST_F(TextsTest, MsgBoxWithoutLanguageFileShowsError) {
    languageName_ = "Missing.ini";
    // Without a file the box is still shown, with "Error!" and the default title. With no queued
    // answer the reply is 7 here, and a queued answer is returned instead.
    EXPECT_EQ(MsgBox("FList", "msgQtionDel", 36), 7);
    recorder_.answers.push_back(6);
    EXPECT_EQ(MsgBox("FList", "msgQtionDel", 36), 6) << "the caller's test for Yes still works";
    ASSERT_EQ(recorder_.shown.size(), 2u);
    const MessageRequest& r = recorder_.shown[1];
    EXPECT_EQ(r.section, "FList");
    EXPECT_EQ(r.key, "msgQtionDel");
    EXPECT_EQ(r.text, "Error!");
    EXPECT_EQ(r.title, "Vorkey");
    EXPECT_EQ(r.flags, 36);
}

TEST_F(TextsTest, MsgBoxShowsTextWithFlagsAndReturnsAnswer) {
    WriteLanguage("[FStart~]\nmsgErrorId=Enter your ID.|Then press OK.\n");
    // A found text has its bars turned into line breaks, and a missing key shows "Not Found!". The
    // flags reach the request unchanged, and with nothing queued the reply for flags 16 is 1.
    EXPECT_EQ(MsgBox("FStart", "msgErrorId", 16), 1);
    recorder_.answers.push_back(1);
    EXPECT_EQ(MsgBox("FStart", "msgErrorNone", 64), 1);
    ASSERT_EQ(recorder_.shown.size(), 2u);
    EXPECT_EQ(recorder_.shown[0].text, "Enter your ID.\r\nThen press OK.");
    EXPECT_EQ(recorder_.shown[0].flags, 16);
    EXPECT_EQ(recorder_.shown[1].text, "Not Found!");
    EXPECT_EQ(recorder_.shown[1].flags, 64);
}

// The boxes' buttons are captioned from the section "MsgBox~"; a button without a key, or every button
// without a language file, keeps its standard caption (an empty one in the request).
TEST_F(TextsTest, MsgBoxTakesTheButtonCaptionsFromTheLanguageFile) {
    // The file gives captions for OK, Yes and No but has no btnCancel key.
    WriteLanguage(Cp("[MsgBox~]\nbtnOkay=확인\nbtnYes=예(&Y)\nbtnNo=아니요(&N)\n[FList~]\nmsgQtionDel=Delete?\n"));
    MsgBox("FList", "msgQtionDel", 36);
    MsgBoxFmt("FList", "msgQtionDel", {}, 16);
    languageName_ = "Missing.ini";
    MsgBox("FList", "msgQtionDel", 36);
    ASSERT_EQ(recorder_.shown.size(), 3u);
    // MsgBox and MsgBoxFmt both fill the captions from the file.
    for (const MessageRequest& withFile : {recorder_.shown[0], recorder_.shown[1]}) {
        EXPECT_EQ(withFile.buttons.ok, Cp("확인"));
        EXPECT_EQ(withFile.buttons.yes, Cp("예(&Y)"));
        EXPECT_EQ(withFile.buttons.no, Cp("아니요(&N)"));
        EXPECT_EQ(withFile.buttons.cancel, "") << "no key: the standard caption";
    }
    const MessageButtons& none = recorder_.shown[2].buttons;
    // With the file missing, all four captions are empty; joining them checks all four in one
    // comparison.
    EXPECT_EQ(none.ok + none.cancel + none.yes + none.no, "");
}

// Texts that a form sets itself read like message texts, but without a language file or key the form's
// design-time text stands, as for its components.
TEST_F(TextsTest, GetMessageTextOrFallsBackToTheDesignedText) {
    WriteLanguage("[FVorkey~]\nModeManual=Manual|mode\n[FVorkey]\nNoSiteInfo=in the form section\n");
    EXPECT_EQ(GetMessageTextOr("FVorkey", "ModeManual", "designed"), "Manual\r\nmode");
    EXPECT_EQ(GetMessageTextOr("fvorkey", "modemanual", "designed"), "Manual\r\nmode");
    // NoSiteInfo exists only in the form's own section, so the lookup misses it and the designed
    // text stands, with its bar converted.
    EXPECT_EQ(GetMessageTextOr("FVorkey", "NoSiteInfo", "no|site"), "no\r\nsite");
    languageName_ = "Missing.ini";
    EXPECT_EQ(GetMessageTextOr("FVorkey", "ModeManual", "designed|two"), "designed\r\ntwo");
    languageName_.clear();
    // An empty name also falls back, and a designed text without a bar comes back unchanged.
    EXPECT_EQ(GetMessageTextOr("FVorkey", "ModeManual", "designed"), "designed");
}

// %s takes a string and %d an int, in either letter case. Arguments are used in order, and a type
// mismatch still uses one up while leaving its directive as written. %% gives %, a trailing %
// stays, and a directive with a flag, a width or another letter stays as written without using an
// argument. Arguments are never scanned as formats, and extra ones are ignored.
TEST(FormatMessageTextTest, FillsWhatMatchesAndLeavesTheRestVisible) {
    struct Case {
        const char* format;
        std::vector<MsgArg> args;
        std::string expected;
    };
    const std::string big = std::string(5000, 'x');
    const Case cases[] = {
        {"Delete %s?", {std::string("site")}, "Delete site?"},
        {"%d rows", {42}, "42 rows"},
        {"%s (%s)", {std::string("id"), std::string("name")}, "id (name)"},
        {"%s and %s", {std::string("a")}, "a and %s"},                     // too few arguments
        {"%s", {}, "%s"},                                                  // none at all
        {"%d rows of %s", {std::string("a"), 3}, "%d rows of %s"},         // both of the wrong type
        {"%s then %d", {7, 8}, "%s then 8"},                               // wrong type still uses its argument
        {"%x %n %p %f %u %c", {std::string("a"), 1}, "%x %n %p %f %u %c"}, // other directives
        {"100%%", {}, "100%"},
        {"%%s", {std::string("a")}, "%s"},
        {"50%", {}, "50%"}, // trailing %
        {"%", {1}, "%"},
        {"%5s|%s", {std::string("a")}, "%5s|a"}, // width: left as written, no argument
        {"%-3d %.2d %0:s %*d", {1}, "%-3d %.2d %0:s %*d"},
        {"%s%s%s%s%s%s%s%s", {std::string("a"), std::string("b")}, "ab%s%s%s%s%s%s"},
        {"%S/%D", {std::string("up"), 5}, "up/5"},
        {"%d", {INT_MIN}, "-2147483648"},
        {"%s %s", {std::string("%s%d%n"), std::string("b")}, "%s%d%n b"}, // arguments are not formats
        {"%s", {big}, big},
        {"no placeholders", {std::string("extra"), 1}, "no placeholders"},
        {"", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMessageText(c.format, c.args), c.expected) << "format: " << c.format;
}

TEST_F(TextsTest, FormatKeepsDoubleByteCharacters) {
    const std::string format = Cp("%s님 (%d개)");
    EXPECT_EQ(FormatMessageText(format, {Cp("홍길동"), 3}), Cp("홍길동님 (3개)"));
    // "%" followed by the first byte of a character is no directive; the character stays whole.
    EXPECT_EQ(FormatMessageText("%" + Cp("가"), {std::string("a")}), "%" + Cp("가"));
}

TEST_F(TextsTest, MsgBoxFmtFillsTheLookedUpFormat) {
    WriteLanguage("[FVorkey~]\n"
                  "msgQtionDelUser=Delete user %s (%s)?|All %d sites go.\n"
                  "msgHostile=%n%s%x%d%%%\n");
    recorder_.answers.push_back(6);
    // MsgBoxFmt looks the format up as MsgBox does and fills it with the arguments; an unknown key
    // shows "Not Found!" with nothing filled.
    EXPECT_EQ(MsgBoxFmt("FVorkey", "msgQtionDelUser", {std::string("kim"), std::string("Kim"), 12}, 36), 6);
    EXPECT_EQ(MsgBoxFmt("FVorkey", "msgHostile", {1}, 16), 1);
    EXPECT_EQ(MsgBoxFmt("FVorkey", "msgMissing", {std::string("a")}, 64), 1);
    ASSERT_EQ(recorder_.shown.size(), 3u);
    EXPECT_EQ(recorder_.shown[0].text, "Delete user kim (Kim)?\r\nAll 12 sites go.");
    EXPECT_EQ(recorder_.shown[0].key, "msgQtionDelUser");
    EXPECT_EQ(recorder_.shown[0].flags, 36);
    // The single argument 1 is used up by the mismatched %s, so %d stays. %% then gives %, and the
    // trailing % stays.
    EXPECT_EQ(recorder_.shown[1].text, "%n%s%x%d%%");
    EXPECT_EQ(recorder_.shown[2].text, "Not Found!");
}

TEST_F(TextsTest, MessageTitleFollowsTheMainWindowCaption) {
    WriteLanguage("[FVorkey]\nTitle=Vorkey - kim\n[FList~]\nmsgErrorToSave=Could not save.\n");
    // Before a provider is set, the title is "Vorkey".
    MsgBox("FList", "msgErrorToSave", 16);

    QMainWindow main;
    main.setWindowTitle("design caption");
    FormTexts mainTexts(&main, "FVorkey");
    // The provider is called for each box, so the title follows the main form's caption. Clearing
    // the provider restores "Vorkey".
    SetMessageTitleProvider([&mainTexts] { return mainTexts.Caption(); });
    ApplyLanguage(mainTexts);
    MsgBox("FList", "msgErrorToSave", 16);
    // The caption is changed after ApplyLanguage, so the next box must read the live caption, not
    // a copy taken earlier.
    main.setWindowTitle(QString::fromUtf8("보키"));
    MsgBoxFmt("FList", "msgErrorToSave", {}, 16);
    SetMessageTitleProvider(nullptr);
    MsgBox("FList", "msgErrorToSave", 16);

    ASSERT_EQ(recorder_.shown.size(), 4u);
    EXPECT_EQ(recorder_.shown[0].title, "Vorkey");
    EXPECT_EQ(recorder_.shown[1].title, "Vorkey - kim");
    EXPECT_EQ(recorder_.shown[2].title, Cp("보키"));
    EXPECT_EQ(recorder_.shown[3].title, "Vorkey");
}
