#include "uMessageService.h"

#include "uCodePage.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>

namespace {

QString ForDisplay(const std::string& bytes) {
    std::string utf8 = CodePage::Current().ToUtf8Marked(bytes);
    for (std::size_t pos = 0; (pos = utf8.find("\r\n", pos)) != std::string::npos;)
        utf8.erase(pos, 1);
    return QString::fromStdString(utf8);
}

QMessageBox::Icon IconOf(int flags) {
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
};

std::vector<Choice> ChoicesOf(int flags) {
    switch (flags & 0x0F) {
    case MbOkCancel:
        return {{QMessageBox::Ok, IdOk}, {QMessageBox::Cancel, IdCancel}};
    case MbYesNoCancel:
        return {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}, {QMessageBox::Cancel, IdCancel}};
    case MbYesNo:
        return {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}};
    default:
        return {{QMessageBox::Ok, IdOk}};
    }
}

class QMessageBoxService : public MessageService {
public:
    int Show(const MessageRequest& request) override {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            // No widgets to show a box with: say it on the error stream and take the safe answer.
            std::fprintf(stderr, "%s\n", ForDisplay(request.text).toLocal8Bit().constData());
            return DismissAnswer(request.flags);
        }
        QMessageBox box(IconOf(request.flags), ForDisplay(request.title), ForDisplay(request.text),
                        QMessageBox::NoButton, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        const std::vector<Choice> choices = ChoicesOf(request.flags);
        for (const Choice& choice : choices)
            box.addButton(choice.button);
        box.setDefaultButton(choices.front().button);
        const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
        for (const Choice& choice : choices)
            if (choice.button == pressed)
                return choice.answer;
        return DismissAnswer(request.flags);
    }
};

QMessageBoxService defaultService;
MessageService* currentService = nullptr;

} // namespace

MessageService& Messages() {
    return currentService != nullptr ? *currentService : defaultService;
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
