// The main window's texts from the language file: the tool bar, the status bar, the site button, the
// About box; labels that fit their texts; and the first run in a language chosen beforehand.
#include "MainWinFixture.h"

#include "uAbout.h"
#include "uMainStatusBar.h"

#include <algorithm>
#include <functional>
#include <string>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Stores `name` as the chosen language, as a user editing the registry file would.
void ChooseLanguage(const std::string& name) {
    LoginState s;
    s.LanguageIniName = name;
    ASSERT_TRUE(TConfig(s).WriteLanguageIni());
}

std::string StoredLanguage() {
    LoginState s;
    return TConfig(s).ReadLanguageIni();
}

// A language file whose texts say where they belong.
const char* const MarkerFile = "[FVorkey]\n"
                               "ToolButton1=tb1\n"
                               "ToolButton1~hint=tb1 hint\n"
                               "ToolButton2=tb2\n"
                               "ToolButton2~hint=tb2 hint\n"
                               "ToolButton3=tb3\n"
                               "ToolButton3~hint=tb3 hint\n"
                               "ToolButton4=tb4\n"
                               "ToolButton4~hint=tb4 hint\n"
                               "[FVorkey~]\n"
                               "NoSiteInfo=no site marker\n"
                               "ModeAutomatic=auto marker\n"
                               "ModeManual=manual marker\n"
                               "StatusBar~Hint=bar marker\n"
                               "StatusBar~LockHint=lock marker|second line\n"
                               "StatusBar~ModeHint=mode marker|second line\n"
                               "pmnSiteInfo~Hint=show marker\n"
                               "[FAbout]\n"
                               "lbNotice=notice marker\n"
                               "btnOkay=okay marker\n";

TEST_F(MainWinTest, ToolBarStatusBarSiteButtonAndAboutBoxTakeTheirTextsFromTheLanguageFile) {
    WriteBytes(Home() + "Language/Marker.ini", MarkerFile);
    ChooseLanguage("Marker.ini");
    MakeUser("kim", "pw", {}, {}, true);
    TFVorkey& w = Start();
    ASSERT_TRUE(state.LoggedIn());

    const QToolButton* buttons[] = {w.ToolButton1, w.ToolButton2, w.ToolButton3, w.ToolButton4};
    for (int i = 0; i < 4; ++i) {
        const QString caption = QStringLiteral("tb%1").arg(i + 1);
        EXPECT_EQ(buttons[i]->text(), caption);
        EXPECT_EQ(buttons[i]->toolTip(), caption + QStringLiteral(" hint"));
    }
    EXPECT_EQ(w.sBtnSelSite->toolTip(), "no site marker");
    EXPECT_EQ(w.StatusBar->Panel(1)->text(), "auto marker");
    EXPECT_EQ(w.StatusBar->toolTip(), "bar marker");
    EXPECT_EQ(w.pmnSiteInfo->toolTip(), "show marker");
    w.StatusBarMouseMove(MainStatusBar::Panel0Width - 1);
    EXPECT_EQ(w.StatusBar->toolTip(), "lock marker\nsecond line");
    w.StatusBarMouseMove(MainStatusBar::Panel0Width);
    EXPECT_EQ(w.StatusBar->toolTip(), "mode marker\nsecond line");
    w.ActionManualExecute();
    EXPECT_EQ(w.StatusBar->Panel(1)->text(), "manual marker");

    QString notice, okay;
    log.answers.push_back([&](QDialog& dialog) {
        auto& about = dynamic_cast<TFAbout&>(dialog);
        notice = about.lbNotice->text();
        okay = about.btnOkay->text();
        return static_cast<int>(QDialog::Accepted);
    });
    w.mnAboutClick();
    EXPECT_EQ(notice, "notice marker");
    EXPECT_EQ(okay, "okay marker");
}

// The main window of a logged-in user, started once in each shipped language.
class MainLanguageTest : public MainWinTest {
protected:
    void InEachLanguage(const std::function<void(const std::string& language, TFVorkey& w)>& check) {
        for (const char* language : {"Korean.ini", "English.ini"}) {
            SCOPED_TRACE(language);
            ChooseLanguage(language);
            MakeUser("kim", "pw", {}, {}, true);
            TFVorkey& w = Start();
            ASSERT_TRUE(state.LoggedIn());
            check(language, w);
            window.reset();
        }
    }
};

// The ID and password labels of the panel show their whole texts beside the fields, in either language.
TEST_F(MainLanguageTest, PanelLabelsShowTheirWholeTexts) {
    InEachLanguage([](const std::string&, TFVorkey& w) {
        for (const QLabel* label : {w.lbId, w.lbPwd}) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(label->width(), label->sizeHint().width());
            EXPECT_LT(label->geometry().right(), w.eId->x());
            EXPECT_LT(label->geometry().right(), w.ePwd->x());
        }
        EXPECT_LT(w.ePwd->geometry().right(), w.btnFill->x());
        EXPECT_GE(w.ePwd->width(), 60);
    });
}

// The mode text shows all its letters in the status bar's second panel, left of the browser dot, in
// either language and either mode.
TEST_F(MainLanguageTest, ModeTextShowsWholeBesideTheBrowserDot) {
    InEachLanguage([](const std::string&, TFVorkey& w) {
        for (int mode = 0; mode < 2; ++mode) {
            w.ActionManualExecute();
            w.StatusBar->ShowBrowserState(1, QStringLiteral("connected"));
            const QLabel* panel = w.StatusBar->Panel(1);
            SCOPED_TRACE(panel->text().toStdString());
            const int room = panel->contentsRect().width() - std::max(panel->indent(), 0);
            EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), room);
        }
    });
}

// Qt's own texts, such as a text box's context menu, speak the language of the language file.
TEST_F(MainLanguageTest, QtOwnTextsFollowTheLanguage) {
    InEachLanguage([](const std::string& language, TFVorkey&) {
        const QString copy = QCoreApplication::translate("QLineEdit", "&Copy");
        if (language == "Korean.ini")
            EXPECT_TRUE(copy.contains(QChar(0xBCF5))) << copy.toStdString(); // 복사
        else
            EXPECT_EQ(copy, QStringLiteral("&Copy"));
    });
}

// A language chosen before the first start stays: the first-run dialog speaks it, and it is still the
// stored choice afterwards.
TEST_F(MainWinTest, FirstRunKeepsALanguageChosenBeforeTheFirstStart) {
    ChooseLanguage("English.ini");
    QString heading;
    log.answers.push_back([&heading](QDialog& dialog) {
        heading = dynamic_cast<TFNewUser&>(dialog).lbTitle->text();
        return NewUserAnswer("kim", "Kim", "pw")(dialog);
    });
    TFVorkey& w = Start();
    ASSERT_TRUE(state.LoggedIn());
    EXPECT_EQ(heading, "Please enter the new user's details");
    EXPECT_EQ(state.LanguageIniName, "English.ini");
    EXPECT_EQ(StoredLanguage(), "English.ini");
    EXPECT_EQ(w.ToolButton2->text(), "Add");
}

} // namespace
