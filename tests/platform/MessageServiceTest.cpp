/*
 * Tests the message service switch and the default Qt box service. A MessageRecorder installed
 * with SetMessageService records each request and answers from its queue. SetMessagesClosed stops
 * showing and answers each request as a dismissal would. Passing nullptr restores the default
 * service, which ShowDefault drives by finding the open QMessageBox from a zero-delay timer and
 * acting on it. The box tests check icon, buttons, captions, text conversion and the answer for
 * each flag value.
 */
#include "uMessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

TEST(MessageRecorder, KeepsRequestsAndAnswersFromItsQueue) {
    MessageRecorder recorder;
    SetMessageService(&recorder);
    // One queued answer serves only the first request; later requests fall back to the defaults.
    recorder.answers = {6};
    EXPECT_EQ(Messages().Show({"FList", "msgQtionDel", "Delete?", "Vorkey", 36}), 6);
    // With the queue empty: No for a question, OK for the others.
    EXPECT_EQ(Messages().Show({"FList", "msgQtionDel", "Delete?", "Vorkey", 36}), 7);
    EXPECT_EQ(Messages().Show({"TConfig", "msgErrorFailToLoad", "Error!", "Vorkey", 16}), 1);
    EXPECT_EQ(Messages().Show({"FNewUser", "msgInfoSuccess", "Done", "Vorkey", 64}), 1);
    ASSERT_EQ(recorder.shown.size(), 4u);
    EXPECT_EQ(recorder.shown[2].section, "TConfig");
    EXPECT_EQ(recorder.shown[2].key, "msgErrorFailToLoad");
    EXPECT_EQ(recorder.shown[2].text, "Error!");
    EXPECT_EQ(recorder.shown[2].flags, 16);
    // Removing the recorder here means no later test reaches it after it goes out of scope.
    SetMessageService(nullptr);
    EXPECT_NE(&Messages(), &recorder);
}

TEST(MessageService, WhileClosedNothingIsShownAndEachRequestAnswersItsDismissal) {
    MessageRecorder recorder;
    SetMessageService(&recorder);
    SetMessagesClosed(true);
    EXPECT_TRUE(MessagesClosed());
    // While closed, answers follow the flags: 7 for 36, 1 for 16 and 64, and 2 for 1.
    EXPECT_EQ(Messages().Show({"S", "K", "sure?", "Vorkey", 36}), 7);
    EXPECT_EQ(Messages().Show({"S", "K", "failed", "Vorkey", 16}), 1);
    EXPECT_EQ(Messages().Show({"S", "K", "done", "Vorkey", 64}), 1);
    EXPECT_EQ(Messages().Show({"S", "K", "go on?", "Vorkey", 1}), 2);
    EXPECT_TRUE(recorder.shown.empty());
    SetMessagesClosed(false);
    EXPECT_EQ(Messages().Show({"S", "K", "failed", "Vorkey", 16}), 1);
    EXPECT_EQ(recorder.shown.size(), 1u);
    SetMessageService(nullptr);
}

// Filled from the open box before it is answered, so the test can check the box after Show
// returns.
struct Seen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString text, title;
    Qt::TextFormat format = Qt::AutoText;
};

// Shows the request with the program's own service and lets `act` handle the open box.
int ShowDefault(const MessageRequest& request, Seen& seen, std::function<void(QMessageBox*)> act) {
    // Show blocks until the box closes, so the zero-delay timer fires inside the box's own event
    // loop; the callback takes the first visible QMessageBox among the top-level widgets. seen is
    // captured by reference, which holds because the callback runs before Show returns.
    QTimer::singleShot(0, [&seen, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible())
                continue;
            seen = {box->icon(), box->standardButtons(), box->text(), box->windowTitle(), box->textFormat()};
            act(box);
            return;
        }
    });
    // The default service is under test, so any installed recorder is dropped first.
    SetMessageService(nullptr);
    return Messages().Show(request);
}

std::function<void(QMessageBox*)> Press(QMessageBox::StandardButton button) {
    return [button](QMessageBox* box) { box->button(button)->click(); };
}

TEST(QMessageBoxService, ShowsTheStyleOfEachFlag) {
    Seen seen;
    // Flags 16 give a critical box with only OK, which answers 1; 36 gives a Yes/No question
    // answering 6 or 7, and 64 an information box with OK.
    EXPECT_EQ(ShowDefault({"S", "K", "failed", "Vorkey", 16}, seen, Press(QMessageBox::Ok)), 1);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);

    EXPECT_EQ(ShowDefault({"S", "K", "sure?", "Vorkey", 36}, seen, Press(QMessageBox::Yes)), 6);
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(ShowDefault({"S", "K", "sure?", "Vorkey", 36}, seen, Press(QMessageBox::No)), 7);
    // Closing a Yes/No box answers No.
    EXPECT_EQ(ShowDefault({"S", "K", "sure?", "Vorkey", 36}, seen, [](QMessageBox* box) { box->reject(); }), 7);

    EXPECT_EQ(ShowDefault({"S", "K", "done", "Vorkey", 64}, seen, Press(QMessageBox::Ok)), 1);
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

// The request names the buttons' captions (code-page bytes); a button without one keeps Qt's standard
// caption, and each button still answers as its kind.
TEST(QMessageBoxService, CaptionsTheButtonsAsTheRequestSays) {
    struct Case {
        int flags;
        MessageButtons captions;
        QMessageBox::StandardButton press;
        int answer;
        std::vector<std::pair<QMessageBox::StandardButton, QString>> shown;
    };
    // Code page 949: \xBF\xB9 is "예", \xBE\xC6\xB4\xCF\xBF\xE4 is "아니요", \xC8\xAE\xC0\xCE is "확인".
    const Case cases[] = {
        {36,
         {"", "", "\xBF\xB9(&Y)", "\xBE\xC6\xB4\xCF\xBF\xE4(&N)"},
         QMessageBox::No,
         7,
         {{QMessageBox::Yes, QString::fromUtf8("예(&Y)")}, {QMessageBox::No, QString::fromUtf8("아니요(&N)")}}},
        {36, {"", "", "Oui", ""}, QMessageBox::Yes, 6, {{QMessageBox::Yes, "Oui"}, {QMessageBox::No, "&No"}}},
        {16, {"\xC8\xAE\xC0\xCE", "", "", ""}, QMessageBox::Ok, 1, {{QMessageBox::Ok, QString::fromUtf8("확인")}}},
        {64, {}, QMessageBox::Ok, 1, {{QMessageBox::Ok, "OK"}}},
    };
    // As the cases show, caption 0 is for OK, 2 for Yes and 3 for No; an empty caption keeps Qt's
    // standard text.
    for (const Case& c : cases) {
        MessageRequest request{"S", "K", "text", "Vorkey", c.flags};
        request.buttons = c.captions;
        std::vector<std::pair<QMessageBox::StandardButton, QString>> shown;
        Seen seen;
        const int answer = ShowDefault(request, seen, [&](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons())
                shown.emplace_back(box->standardButton(button), button->text());
            // A button with a custom caption must still answer as its standard kind, for example 7
            // for No.
            box->button(c.press)->click();
        });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(shown, c.shown) << "flags " << c.flags;
    }
}

TEST(QMessageBoxService, ConvertsCodePageTextAndLineBreaks) {
    // Code page 949: \xC7\xD1\xB1\xDB is "한글".
    Seen seen;
    ShowDefault({"S", "K", "first\r\nsecond <b>\xC7\xD1\xB1\xDB</b>", "\xC7\xD1 Vorkey", 64}, seen,
                Press(QMessageBox::Ok));
    // \r\n becomes \n, and both text and title are converted from the code page.
    EXPECT_EQ(seen.text, QString::fromUtf8("first\nsecond <b>한글</b>"));
    EXPECT_EQ(seen.title, QString::fromUtf8("한 Vorkey"));
    EXPECT_EQ(seen.format, Qt::PlainText); // texts from a language file are never taken as markup

    // A backslash is text; a byte that does not convert is marked, so it cannot pass for text.
    ShowDefault({"S", "K", "C:\\Vorkey\\xB0 \xB0", "t", 64}, seen, Press(QMessageBox::Ok));
    // The backslashes typed in the source stay as text; the one real byte that cannot convert
    // shows as U+FFFD followed by its two hex digits.
    EXPECT_EQ(seen.text, QString::fromUtf8("C:\\Vorkey\\xB0 \uFFFD"
                                           "B0"));
}

} // namespace
