// Message boxes as one replaceable service: the program shows QMessageBox, tests install a recorder.
#pragma once

#include <deque>
#include <string>
#include <vector>

// Style flags and answers, numbered as the Windows message-box constants.
inline constexpr int MbOk = 0x00;
inline constexpr int MbOkCancel = 0x01;
inline constexpr int MbYesNoCancel = 0x03;
inline constexpr int MbYesNo = 0x04;
inline constexpr int MbIconError = 0x10;       // 16
inline constexpr int MbIconQuestion = 0x20;    // 32
inline constexpr int MbIconWarning = 0x30;     // 48
inline constexpr int MbIconInformation = 0x40; // 64
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;

// The captions of a box's buttons as code-page bytes; an empty one keeps the standard caption.
struct MessageButtons {
    std::string ok, cancel, yes, no;
};

// One message: the section and key it was looked up by, its text and title as code-page bytes, and the
// captions of its buttons. A "\r\n" in the text is a line break.
struct MessageRequest {
    std::string section, key, text, title;
    int flags = 0;
    MessageButtons buttons = {};
};

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows the message and answers the pressed button's number (IdOk, IdCancel, IdYes, IdNo).
    virtual int Show(const MessageRequest& request) = 0;
};

// The current service; QMessageBox unless a test has installed another.
MessageService& Messages();
// Installs a service (not owned); nullptr restores the default.
void SetMessageService(MessageService* service);

// Once the program is ending no message opens any more: while closed, Messages() shows nothing,
// whatever service is installed, and answers each request at once with DismissAnswer(flags) (OK, or
// No for a question). The end of the program closes them; false opens them again (tests).
void SetMessagesClosed(bool closed);
bool MessagesClosed();

// The answer a box gives when it is dismissed without a choice: Cancel where there is one, No for a
// Yes/No box, else OK.
int DismissAnswer(int flags);

// For tests: keeps every request and answers from `answers`, front first; with an empty queue it
// answers DismissAnswer(flags) (1 for flags 16 and 64, 7 for flags 36).
class MessageRecorder : public MessageService {
public:
    std::vector<MessageRequest> shown;
    std::deque<int> answers;
    int Show(const MessageRequest& request) override;
};
