#include "StartupFixture.h"
#include "uCngPwd.h"
#include "uForeground.h"
#include "uProgramEntry.h"
#include "uStart.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <vector>

namespace {

using ProgramEnd = StartupTest;

TEST_F(ProgramEnd, NoDialogOpensOnceTheEndWasRequested) {
    EXPECT_FALSE(ProgramEndRequested());
    RequestProgramEnd();
    EXPECT_TRUE(ProgramEndRequested());
    TFStart dialog(state, main);
    bool seen = false;
    QTimer::singleShot(0, &dialog, [&] {
        seen = dialog.isVisible();
        dialog.accept();
    });
    EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
    EXPECT_FALSE(seen);
    ResetProgramEnd();
    EXPECT_FALSE(ProgramEndRequested());
}

TEST_F(ProgramEnd, ARequestClosesEveryOpenModalDialog) {
    AddUser("alice", "alice-pw", "Alice");
    LogIn("alice", "alice-pw");
    TFStart outer(state, main);
    int innerResult = -1;
    bool innerWasShown = false;
    QTimer::singleShot(0, &outer, [&] {
        TFCngPwd inner(state, &outer);
        QTimer::singleShot(0, &inner, [&] {
            innerWasShown = inner.isVisible();
            RequestProgramEnd();
        });
        innerResult = ExecModal(inner);
    });
    EXPECT_EQ(ExecModal(outer), QDialog::Rejected);
    EXPECT_TRUE(innerWasShown);
    EXPECT_EQ(innerResult, QDialog::Rejected);
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_EQ(state.UserInfo.Pwd, "alice-pw");
}

// The message boxes that open while it watches, by key; a box that opens once the end was requested
// is closed again at once, so that the test never waits on it.
class BoxesOpened : public QObject {
public:
    std::vector<QString> texts;
    int afterTheRequest = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Show) {
            texts.push_back(box->text());
            if (ProgramEndRequested()) {
                ++afterTheRequest;
                QTimer::singleShot(0, box, [box] { box->reject(); });
            }
        }
        return false;
    }
};

TEST_F(ProgramEnd, ATerminationSignalClosesEveryOpenMessageBoxAndNoLaterOneOpens) {
    ASSERT_TRUE(InstallTerminationSignals());
    SetMessageService(nullptr); // the program's own boxes
    BoxesOpened boxes;
    qApp->installEventFilter(&boxes);
    // A dialog, a box over it and a second box over that; the signal comes while the second is open.
    // Each handler goes on as handlers do and asks for a further message when its box is gone.
    TFStart dialog(state, main);
    std::vector<int> answers;
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            answers.push_back(Messages().Show({"S", "inner", "inner", "Vorkey", 36}));
            answers.push_back(Messages().Show({"S", "after inner", "after inner", "Vorkey", 64}));
        });
        answers.push_back(Messages().Show({"S", "outer", "outer", "Vorkey", 16}));
        answers.push_back(Messages().Show({"S", "after outer", "after outer", "Vorkey", 36}));
    });
    EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
    qApp->removeEventFilter(&boxes);
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"outer", "inner"}));
    EXPECT_EQ(boxes.afterTheRequest, 0);
    // Each closed box and each box asked for afterwards answers as dismissed: No for a question, else OK.
    EXPECT_EQ(answers, (std::vector<int>{IdNo, IdOk, IdOk, IdNo}));
    EXPECT_FALSE(dialog.isVisible());

    // Once the request is forgotten (tests), messages show again.
    ResetProgramEnd();
    SetMessageService(&messages);
    EXPECT_EQ(MsgBox("FStart", "msgErrorId", 16), IdOk);
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorId/16"});
}

TEST_F(ProgramEnd, AMessageAskedForAfterTheRequestAnswersAtOnceWithoutShowing) {
    RequestProgramEnd();
    EXPECT_EQ(MsgBox("FNewUser", "msgQtionExistFile", 36), IdNo);
    EXPECT_EQ(MsgBox("FNewUser", "msgErrorToSave", 16), IdOk);
    EXPECT_EQ(MsgBoxFmt("FStart", "msgErrorCantFindFile", {"/x"}, 64), IdOk);
    EXPECT_TRUE(Shown().empty()) << "not even a test's recorder sees them";
    SetMessageService(nullptr);
    BoxesOpened boxes;
    qApp->installEventFilter(&boxes);
    EXPECT_EQ(MsgBox("FNewUser", "msgErrorToSave", 16), IdOk);
    qApp->removeEventFilter(&boxes);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ProgramEnd, AFailureInsideAShownLoginDialogClosesIt) {
    AddUser("bob", "bob-pw", "Bob");
    std::filesystem::remove(DataFile("bob"));
    TFStart dialog(state, main);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.cbUserId->setEditText("bob");
        dialog.eUserPwd->setText("bob-pw");
        dialog.btnOkayClick();
    });
    EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorCantFindFile/16"});
    EXPECT_FALSE(state.LoggedIn());
}

TEST_F(ProgramEnd, TerminationSignalsBecomeARequestOnTheEventLoop) {
    ASSERT_TRUE(InstallTerminationSignals());
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ResetProgramEnd();
        ASSERT_EQ(::raise(signal), 0);
        // The handler only writes to a pipe; the request is made when the loop reads it.
        for (int i = 0; i < 100 && !ProgramEndRequested(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        EXPECT_TRUE(ProgramEndRequested()) << signal;
    }
}

TEST(Foreground, RestoresAMinimisedWindowAndBringsItToTheFront) {
    QWidget other;
    other.show();
    other.activateWindow();
    QWidget window;
    window.showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.isMinimized());
    ForceForegroundWindow(&window);
    EXPECT_FALSE(window.isMinimized());
    QCoreApplication::processEvents(); // the window system's answer
    EXPECT_TRUE(ForceForegroundWindow(&window)); // already in front
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isActiveWindow());
    EXPECT_FALSE(other.isActiveWindow());
    EXPECT_FALSE(ForceForegroundWindow(nullptr));
}

TEST(Foreground, NeverShowsAHiddenWindow) {
    QWidget window;
    EXPECT_FALSE(ForceForegroundWindow(&window));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());

    window.show();
    window.hide();
    EXPECT_FALSE(ForceForegroundWindow(&window));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST(Activation, ShowsTheMainWindowOnlyWhenSomeoneIsLoggedIn) {
    LoginState state;
    QWidget mainWindow;
    ActivateRunningCopy(&mainWindow, state);
    EXPECT_FALSE(mainWindow.isVisible());

    state.UserInfo = {"pw", "alice"};
    ActivateRunningCopy(&mainWindow, state);
    QCoreApplication::processEvents(); // the window system's answer
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_TRUE(mainWindow.isActiveWindow());

    // While a modal dialog is open (a login dialog at start-up) that dialog comes to the front.
    mainWindow.hide();
    state.UserInfo = {};
    QDialog dialog;
    bool dialogInFront = false;
    QTimer::singleShot(0, &dialog, [&] {
        QWidget other;
        other.show();
        other.activateWindow();
        QCoreApplication::processEvents();
        ActivateRunningCopy(&mainWindow, state);
        QCoreApplication::processEvents();
        dialogInFront = dialog.isActiveWindow();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(dialogInFront);
    EXPECT_FALSE(mainWindow.isVisible());
}

} // namespace
