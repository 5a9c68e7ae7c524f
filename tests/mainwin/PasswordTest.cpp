// The password check shared by the lock dialog and the password prompt, and the password prompt's
// own keys, texts and place.
#include "LockTestEnv.h"

#include "uLock.h"
#include "uPassword.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

#include <vector>

namespace {

// The language file texts of both dialogs' messages, to see that each dialog looks in its own section.
const std::string MessageTexts = "[fLock~]\n"
                                 "msgErrorPwd=Lock: enter\n"
                                 "msgErrorWrongPwd=Lock: wrong\n"
                                 "[FPassword~]\n"
                                 "msgErrorPwd=Prompt: enter\n"
                                 "msgErrorWrongPwd=Prompt: wrong\n";

// DialogTraits gives each dialog type the section it is expected to report messages under, the
// prefix its texts carry in MessageTexts, and whether Escape alone rejects it. The typed tests
// below read these values instead of branching on the type.
template <typename Dialog> struct DialogTraits;
template <> struct DialogTraits<TfLock> {
    static constexpr const char* Section = "fLock";
    static constexpr const char* Prefix = "Lock: ";
    static constexpr bool EscapeCancels = false; // a cancelled lock ends the program
};
template <> struct DialogTraits<TFPassword> {
    static constexpr const char* Section = "FPassword";
    static constexpr const char* Prefix = "Prompt: ";
    static constexpr bool EscapeCancels = true;
};

// The fixture adds nothing to LockTestEnv. TYPED_TEST_SUITE runs every typed test once for TfLock
// and once for TFPassword, so both dialogs must share the same check.
template <typename Dialog> class PasswordCheckTest : public LockTestEnv {};
using Dialogs = ::testing::Types<TfLock, TFPassword>;
TYPED_TEST_SUITE(PasswordCheckTest, Dialogs);

// A case with a null key must be accepted silently. Otherwise exactly one message with that key is
// expected.
struct CheckCase {
    const char* name;
    const char* typed; // UTF-8
    const char* key;   // the message shown, or nullptr for accepted
};

} // namespace

TYPED_TEST(PasswordCheckTest, OnlyTheExactPasswordIsAccepted) {
    using Traits = DialogTraits<TypeParam>;
    // In MessageTexts the message texts sit under the section name followed by ~. The recorded
    // section is checked at 90 against the plain name.
    this->WriteLanguage(MessageTexts);
    // The accepted password is "Ab 비밀1". The cases show the match is case-sensitive and exact in
    // length. Blanks are neither trimmed nor ignored. Only the empty entry gets msgErrorPwd. A
    // character the code page lacks is not treated as its own error; it just gives
    // msgErrorWrongPwd.
    const CheckCase cases[] = {
        {"empty", "", "msgErrorPwd"},
        {"another password", "secret", "msgErrorWrongPwd"},
        {"other letter case", "aB 비밀1", "msgErrorWrongPwd"},
        {"all upper case", "AB 비밀1", "msgErrorWrongPwd"},
        {"trailing blank", "Ab 비밀1 ", "msgErrorWrongPwd"},
        {"leading blank", " Ab 비밀1", "msgErrorWrongPwd"},
        {"blank left out", "Ab비밀1", "msgErrorWrongPwd"},
        {"one character short", "Ab 비밀", "msgErrorWrongPwd"},
        {"one character more", "Ab 비밀12", "msgErrorWrongPwd"},
        {"a character the code page lacks", "Ab 비밀1\xF0\x9F\x98\x80", "msgErrorWrongPwd"},
        {"exact", "Ab 비밀1", nullptr},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // recorder_ belongs to the fixture and outlives each loop pass. It is cleared so the size
        // check at 88 counts only this case's message.
        this->recorder_.shown.clear();
        // A new dialog is built for each case, so an entry emptied or focus moved by an earlier
        // case cannot leak into this one.
        TypeParam dialog(this->state_);
        this->ShowActive(dialog);
        dialog.ePwd->setText(QString::fromUtf8(c.typed));
        // Focus is moved away first, so the focus check at 96 proves the check itself returns
        // focus to the edit. The assert at 77 makes sure the move really happened; otherwise 96
        // could pass without the check doing anything.
        dialog.btnCancel->setFocus(); // the check must bring the focus back
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), dialog.btnCancel);

        dialog.btnOkayClick();

        if (!c.key) {
            EXPECT_TRUE(this->recorder_.shown.empty());
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(dialog.ePwd->text().isEmpty()) << "the password does not stay in the edit";
            continue;
        }
        ASSERT_EQ(this->recorder_.shown.size(), 1u);
        const MessageRequest& shown = this->recorder_.shown[0];
        EXPECT_EQ(shown.section, Traits::Section);
        EXPECT_EQ(shown.key, c.key);
        EXPECT_EQ(shown.flags, 16);
        // The expected text is the prefix plus the message word. For example, TFPassword with
        // msgErrorPwd must show "Prompt: enter". A dialog reading the other dialog's section would
        // show "Lock: enter" and fail.
        EXPECT_EQ(shown.text, std::string(Traits::Prefix) + (std::string(c.key) == "msgErrorPwd" ? "enter" : "wrong"));
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(QApplication::focusWidget(), dialog.ePwd);
        // A wrong entry is emptied (and wiped), to be typed again.
        EXPECT_TRUE(dialog.ePwd->text().isEmpty()) << "the wrong entry is gone";
    }
}

// Ten wrong guesses give ten messages and leave the dialog open. The right password still accepts
// it afterwards, and the count at 114 stays at 10, so acceptance adds no message.
TYPED_TEST(PasswordCheckTest, AttemptsAreNotLimited) {
    TypeParam dialog(this->state_);
    this->ShowActive(dialog);
    for (int i = 0; i < 10; ++i) {
        dialog.ePwd->setText(QStringLiteral("guess%1").arg(i));
        dialog.btnOkayClick();
    }
    EXPECT_EQ(this->recorder_.shown.size(), 10u);
    ASSERT_TRUE(dialog.isVisible());
    dialog.ePwd->setText(this->Q("Ab 비밀1"));
    dialog.btnOkayClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(this->recorder_.shown.size(), 10u);
}

// The user's password in state_ is changed after the dialog is built. The value set at
// construction then gives msgErrorWrongPwd, and only "changed" is accepted.
TYPED_TEST(PasswordCheckTest, ComparesWithThePasswordOfTheMomentItIsChecked) {
    // The dialog reads the logged-in user's password when OK is pressed, not when it is created.
    TypeParam dialog(this->state_);
    this->ShowActive(dialog);
    this->state_.UserInfo.Pwd = "changed";
    dialog.ePwd->setText(this->Q("Ab 비밀1"));
    dialog.btnOkayClick();
    ASSERT_EQ(this->recorder_.shown.size(), 1u);
    EXPECT_EQ(this->recorder_.shown[0].key, "msgErrorWrongPwd");
    dialog.ePwd->setText(QStringLiteral("changed"));
    dialog.btnOkayClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// How each way of leaving the modal dialog ends it; only OK with the exact password accepts.
TYPED_TEST(PasswordCheckTest, OnlyOkWithThePasswordAccepts) {
    // Each way pairs an action on the dialog with the result code the dialog must end with.
    struct Way {
        const char* name;
        std::function<void(TypeParam&)> act;
        int result;
    };
    const std::vector<Way> ways = {
        {"OK button", [](TypeParam& d) { d.btnOkay->click(); }, QDialog::Accepted},
        {"Enter in the edit",
         [](TypeParam& d) {
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
             QApplication::sendEvent(d.ePwd, &enter);
         },
         QDialog::Accepted},
        {"Cancel button", [](TypeParam& d) { d.btnCancel->click(); }, QDialog::Rejected},
        // Escape cancels the prompt; the lock stays up, and OK then unlocks it.
        {"Escape",
         [](TypeParam& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d.ePwd, &escape);
             // For the prompt, Escape has already closed the dialog, so nothing more happens and
             // it ends Rejected. The lock is still visible, so OK is clicked and it ends Accepted.
             if (d.isVisible())
                 d.btnOkay->click();
         },
         DialogTraits<TypeParam>::EscapeCancels ? QDialog::Rejected : QDialog::Accepted},
        {"title-bar close", [](TypeParam& d) { d.close(); }, QDialog::Rejected},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TypeParam dialog(this->state_);
        // The action runs inside ExecWith, and the returned code is what each way is judged by.
        const int result = this->ExecWith(dialog, [&] {
            dialog.ePwd->setText(this->Q("Ab 비밀1")); // the right password is typed in every case
            way.act(dialog);
        });
        EXPECT_EQ(result, way.result);
        // The right password is in the edit before every way. Even Cancel, Escape and close must
        // therefore show no message.
        EXPECT_TRUE(this->recorder_.shown.empty());
    }
}

TYPED_TEST(PasswordCheckTest, PasswordEditHidesAndTakesOnlyCodePageText) {
    TypeParam dialog(this->state_);
    QLineEdit& edit = *dialog.ePwd;
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    edit.setText(QStringLiteral("abc"));
    // The mask character is fetched only once the widgets are polished. After that, three typed
    // letters must display as three asterisks.
    dialog.ensurePolished();
    edit.ensurePolished();
    EXPECT_EQ(edit.displayText(), QStringLiteral("***"));
    // Latin keys first; an input method may still be switched on for a password with Hangul in it.
    EXPECT_TRUE(edit.inputMethodHints() & Qt::ImhLatinOnly);

    ASSERT_NE(edit.validator(), nullptr);
    int pos = 0;
    QString hangul = this->Q("Ab 비밀1");
    // The same validator accepts Hangul text and rejects an emoji. What matters is whether the
    // code page holds each character, not whether it is Latin.
    EXPECT_EQ(edit.validator()->validate(hangul, pos), QValidator::Acceptable);
    QString emoji = this->Q("ab\xF0\x9F\x98\x80"); // no code page character
    EXPECT_EQ(edit.validator()->validate(emoji, pos), QValidator::Invalid);
}

TYPED_TEST(PasswordCheckTest, StartsInThePasswordEditWithTabOrderEditOkCancel) {
    TypeParam dialog(this->state_);
    this->ShowActive(dialog);
    EXPECT_EQ(QApplication::focusWidget(), dialog.ePwd);
    std::vector<QWidget*> order;
    QWidget* w = dialog.ePwd;
    // The walk follows the focus chain from the edit until it comes back to the edit. It keeps
    // only widgets that take Tab focus, so the label drops out. The do-while puts the edit first
    // in the list.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order.push_back(w);
        w = w->nextInFocusChain();
    } while (w != dialog.ePwd);
    EXPECT_EQ(order, (std::vector<QWidget*>{dialog.ePwd, dialog.btnOkay, dialog.btnCancel}));
    // The dialog's object name must equal its traits section, the name its messages are reported
    // under.
    EXPECT_EQ(dialog.objectName(), DialogTraits<TypeParam>::Section);
}

// ---- the password prompt on its own ----

using PasswordPromptTest = LockTestEnv;

TEST_F(PasswordPromptTest, EnterInTheEditChecksOnceAndOtherKeysReachTheEdit) {
    TFPassword dialog(state_);
    ShowActive(dialog);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(dialog.ePwd, &a);
    EXPECT_EQ(dialog.ePwd->text(), QStringLiteral("a"));

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        recorder_.shown.clear();
        // The first pass emptied the wrong entry. Without refilling it, the Enter pass would check
        // an empty edit and get msgErrorPwd instead of msgErrorWrongPwd.
        if (dialog.ePwd->text().isEmpty()) // the wrong entry before was emptied
            dialog.ePwd->setText(QStringLiteral("a"));
        QKeyEvent enter(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(dialog.ePwd, &enter);
        ASSERT_EQ(recorder_.shown.size(), 1u) << "Enter is checked exactly once";
        EXPECT_EQ(recorder_.shown[0].key, "msgErrorWrongPwd");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.ePwd->text().isEmpty()) << "Enter typed nothing, and the wrong entry is gone";
    }

    // ePwdKeyDown itself: Enter takes the key, any other key is left to the edit.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    // The event starts out ignored, so isAccepted afterwards shows only what ePwdKeyDown did. A
    // plain letter must stay unaccepted so the edit can still take it.
    other.ignore();
    dialog.ePwdKeyDown(other);
    EXPECT_FALSE(other.isAccepted());
    recorder_.shown.clear();
    dialog.ePwd->setText(Q("Ab 비밀1"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter with the right password must be taken by ePwdKeyDown and accept the dialog without any
    // message.
    enter.ignore();
    dialog.ePwdKeyDown(enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(recorder_.shown.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// With no language file written, the dialog keeps its built-in Korean texts and its size of 209 by
// 74.
TEST_F(PasswordPromptTest, DesignTextsWithoutLanguageFile) {
    TFPassword dialog(state_);
    EXPECT_EQ(dialog.windowTitle(), Q("비밀번호 입력"));
    EXPECT_EQ(dialog.lbTitle->text(), Q("비밀번호를 입력해 주십시오"));
    EXPECT_EQ(dialog.btnOkay->text(), Q("확인"));
    EXPECT_EQ(dialog.btnCancel->text(), Q("취소"));
    EXPECT_EQ(dialog.size(), QSize(209, 74));
}

TEST_F(PasswordPromptTest, LanguageTextsApplied) {
    // The captions use the plain FPassword section without ~. An empty ePwd value must leave the
    // edit empty rather than fill it.
    WriteLanguage("[FPassword]\n"
                  "Title=Enter password\n"
                  "lbTitle=Please enter your password\n"
                  "ePwd=\n"
                  "btnOkay=OK\n"
                  "btnCancel=" + Cp("취소하기") + "\n");
    TFPassword dialog(state_);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter password"));
    EXPECT_EQ(dialog.lbTitle->text(), QStringLiteral("Please enter your password"));
    // The label must grow at least to its size hint, so the longer English caption is not cut off.
    EXPECT_GE(dialog.lbTitle->width(), dialog.lbTitle->sizeHint().width()) << "the label fits its new text";
    EXPECT_EQ(dialog.btnOkay->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.btnCancel->text(), Q("취소하기"));
    EXPECT_TRUE(dialog.ePwd->text().isEmpty());
}

TEST_F(PasswordPromptTest, CentredOnTheScreen) {
    TFPassword dialog(state_);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The centre of the dialog's geometry is compared with the centre of the screen's available
    // area. The tolerance of 2 in summed x and y distance allows for integer rounding of each
    // centre.
    const QPoint offset = dialog.geometry().center() - screen->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2);
}
