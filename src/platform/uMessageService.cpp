/*
 * Routes every message box through one replaceable MessageService. Messages() answers with the
 * closed service while messages are closed, else with an installed service, else with the
 * QMessageBox one. The QMessageBox service converts code-page text to UTF-8, maps the low four
 * flag bits to a button set and the next four to an icon, and turns the pressed standard button
 * back into an Id answer. Without a widget application, or when the box returns no listed button,
 * the answer is DismissAnswer(flags).
 */
#include "uMessageService.h"

#include "uCodePage.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <cstdio>

namespace {

QString ForDisplay(const std::string& bytes) {
    std::string utf8 = CodePage::Current().ToUtf8Marked(bytes);
    // Only the "\r" of each pair is erased, leaving the "\n" as the break; after the erase, the
    // '\n' sits at pos, so the search does not skip anything.
    for (std::size_t pos = 0; (pos = utf8.find("\r\n", pos)) != std::string::npos;)
        utf8.erase(pos, 1);
    return QString::fromStdString(utf8);
}

QMessageBox::Icon IconOf(int flags) {
    // The high nibble is the icon: flags 36 (0x24) gives 0x20, Question. An unknown nibble shows
    // no icon.
    switch (flags & 0xF0) {
    case MbIconError:
        return QMessageBox::Critical;
    case MbIconQuestion:
        return QMessageBox::Question;
    case MbIconWarning:
        return QMessageBox::Warning;
    case MbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct Choice {
    QMessageBox::StandardButton button;
    int answer;
    // This refers into request.buttons, so a Choice must not outlive the request it was built
    // from.
    const std::string& caption;
};

std::vector<Choice> ChoicesOf(const MessageRequest& request) {
    const MessageButtons& b = request.buttons;
    // The low nibble picks the buttons; any unlisted value, MbOk among them, gives a single OK.
    switch (request.flags & 0x0F) {
    case MbOkCancel:
        return {{QMessageBox::Ok, IdOk, b.ok}, {QMessageBox::Cancel, IdCancel, b.cancel}};
    case MbYesNoCancel:
        return {
            {QMessageBox::Yes, IdYes, b.yes}, {QMessageBox::No, IdNo, b.no}, {QMessageBox::Cancel, IdCancel, b.cancel}};
    case MbYesNo:
        return {{QMessageBox::Yes, IdYes, b.yes}, {QMessageBox::No, IdNo, b.no}};
    default:
        return {{QMessageBox::Ok, IdOk, b.ok}};
    }
}

class QMessageBoxService : public MessageService {
public:
    int Show(const MessageRequest& request) override {
        // A QCoreApplication without widgets, or no application at all, fails this cast.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            // No widgets to show a box with: say it on the error stream and take the safe answer.
            std::fprintf(stderr, "%s\n", ForDisplay(request.text).toLocal8Bit().constData());
            return DismissAnswer(request.flags);
        }
        QMessageBox box(IconOf(request.flags), ForDisplay(request.title), ForDisplay(request.text),
                        QMessageBox::NoButton, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        const std::vector<Choice> choices = ChoicesOf(request);
        for (const Choice& choice : choices) {
            QPushButton* button = box.addButton(choice.button);
            if (!choice.caption.empty())
                button->setText(ForDisplay(choice.caption));
        }
        // The first choice (OK or Yes) is the default; choices is never empty, since every case of
        // ChoicesOf gives at least one.
        box.setDefaultButton(choices.front().button);
        // A result matching none of the added buttons falls through to the dismissal answer below.
        const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
        for (const Choice& choice : choices)
            if (choice.button == pressed)
                return choice.answer;
        return DismissAnswer(request.flags);
    }
};

// What answers while messages are closed: nothing is shown, the answer is the dismissal's.
class ClosedService : public MessageService {
public:
    int Show(const MessageRequest& request) override { return DismissAnswer(request.flags); }
};

QMessageBoxService defaultService;
ClosedService closedService;
// Not owned; nullptr selects defaultService.
MessageService* currentService = nullptr;
bool messagesClosed = false;

} // namespace

MessageService& Messages() {
    if (messagesClosed)
        return closedService;
    return currentService != nullptr ? *currentService : defaultService;
}

void SetMessagesClosed(bool closed) {
    messagesClosed = closed;
}

bool MessagesClosed() {
    return messagesClosed;
}

void SetMessageService(MessageService* service) {
    currentService = service;
}

int DismissAnswer(int flags) {
    switch (flags & 0x0F) {
    case MbOkCancel:
    case MbYesNoCancel:
        return IdCancel;
    case MbYesNo:
        return IdNo;
    default:
        return IdOk;
    }
}

int MessageRecorder::Show(const MessageRequest& request) {
    shown.push_back(request);
    if (answers.empty())
        return DismissAnswer(request.flags);
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}
