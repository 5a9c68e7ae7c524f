// The start-up dialogs laid out for the texts of their language: no label, heading or check box is cut
// off, and every field keeps a useful width inside its dialog.
#include "StartupFixture.h"
#include "uCngPwd.h"
#include "uFormSupport.h"
#include "uNewUser.h"
#include "uStart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <initializer_list>

namespace {

// Texts far longer than the dialogs were designed for, as another translation might have them.
const char* const LongFile = "[Default]\n"
                             "Font=Sans\n"
                             "[FStart]\n"
                             "lbTitle=Please type the ID and the master password of your Vorkey account\n"
                             "lbId=Your user ID\n"
                             "lbPwd=Your master password\n"
                             "cbAutoLogin=Log me in without asking next time Vorkey starts\n"
                             "[FNewUser]\n"
                             "lbTitle=Please fill in everything Vorkey needs to know about the new user\n"
                             "lbName=Name shown by Vorkey\n"
                             "lbRe=Master password once more\n"
                             "[FCngPwd]\n"
                             "lbPwd=Your present master password\n"
                             "lbCng=The master password to use from now on\n";

// Fixture parameterised by the name of a language file. SetUp makes that language current before
// each test builds one dialog, so every dialog is checked once per language listed in the
// instantiation below.
class FitTexts : public StartupTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        // English.ini comes from the source tree's resources and Long.ini from LongFile, so that
        // both can be found in the test home's Language folder. The parameter names one of these
        // files or Korean.ini.
        std::filesystem::copy_file(std::string(VORKEY_SOURCE_DIR) + "/resources/Language/English.ini",
                                   env.Home() + "Language/English.ini");
        WriteBytes(env.Home() + "Language/Long.ini", LongFile);
        // The language name has to be set before LoadLanguageFont, which loads the font for the
        // language named in state.
        state.LanguageIniName = GetParam();
        LoadLanguageFont();
    }
    void TearDown() override {
        // Clears the language font globals that LoadLanguageFont set, so the next test does not
        // start with this language's font.
        LangCharset = 0;
        LangFontName.clear();
        StartupTest::TearDown();
    }

    // Labels beside their fields, and controls that must show their whole text; all inside the dialog.
    static void ExpectFits(const QDialog& dialog, std::initializer_list<LabelRow> rows,
                           std::initializer_list<const QWidget*> whole, std::initializer_list<const QWidget*> buttons) {
        // Failures are labelled with the dialog's object name, and inside the loops also with the
        // label text or control name, so a report shows which widget did not fit.
        SCOPED_TRACE(dialog.objectName().toStdString());
        for (const LabelRow& row : rows) {
            SCOPED_TRACE(row.label->text().toStdString());
            // A label narrower than its size hint would cut off part of its text.
            EXPECT_GE(row.label->width(), row.label->sizeHint().width());
            // geometry().right() is x + width - 1, so this holds only when the label ends before
            // the field begins and the two do not overlap.
            EXPECT_LT(row.label->geometry().right(), row.field->x());
            // A long label must not squeeze its field below the fixture's MinFieldWidth.
            EXPECT_GE(row.field->width(), MinFieldWidth);
            EXPECT_LE(row.field->geometry().right(), row.field->parentWidget()->width());
        }
        // Headings, check boxes and panels have no paired field; they only need their full hinted
        // width inside their parent.
        for (const QWidget* control : whole) {
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_GE(control->width(), control->sizeHint().width());
            EXPECT_LE(control->geometry().right(), control->parentWidget()->width());
        }
        // Each button's whole rectangle must lie inside the dialog.
        for (const QWidget* button : buttons)
            EXPECT_TRUE(dialog.rect().contains(button->geometry())) << button->objectName().toStdString();
    }
};

TEST_P(FitTexts, LoginDialog) {
    TFStart d(state, main);
    ExpectFits(d, {{d.lbId, d.cbUserId}, {d.lbPwd, d.eUserPwd}}, {d.lbTitle, d.cbAutoLogin, d.Panel1},
               {d.btnOkay, d.btnCancel, d.btnNewUser, d.ADBar});
}

TEST_P(FitTexts, NewUserDialog) {
    TFNewUser d(state, main);
    ExpectFits(d, {{d.lbId, d.eUserId}, {d.lbName, d.eUserName}, {d.lbPwd, d.eUserPwd}, {d.lbRe, d.eUserRepwd}},
               {d.lbTitle}, {d.btnOkay, d.btnCancel});
}

TEST_P(FitTexts, PasswordChangeDialog) {
    TFCngPwd d(state);
    ExpectFits(d, {{d.lbPwd, d.ePwd}, {d.lbCng, d.eCng}, {d.lbRe, d.eRe}}, {}, {d.btnOkay, d.btnCancel});
}

// The name generator cuts the parameter at its first dot, so "Long.ini" gives the test name suffix
// "Long". Test names may not contain a dot.
INSTANTIATE_TEST_SUITE_P(Languages, FitTexts, ::testing::Values("Korean.ini", "English.ini", "Long.ini"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string file = info.param;
                             return file.substr(0, file.find('.'));
                         });

} // namespace
