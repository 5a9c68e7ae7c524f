#include "uPasswordEntry.h"

#include "uByteLimit.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uMessageService.h"
#include "uSecretMemory.h"

#include <QLineEdit>

#include <optional>

void SetupPasswordEdit(QLineEdit& edit) {
    MakePasswordEdit(&edit);
    LimitToCodePage(&edit, -1);
}

namespace {

// Empties the edit and wipes the text it held. The copy taken first shares the edit's buffer; once the
// edit has let go of it (setText also drops the edit's undo steps), the copy is its only holder and
// is wiped in place.
void WipeEntry(QLineEdit& edit) {
    QString held = edit.text();
    edit.setText(QString());
    if (!held.isEmpty())
        WipeBytes(held.data(), static_cast<std::size_t>(held.size()) * sizeof(QChar));
}

} // namespace

PasswordEntry CheckPasswordEntry(QLineEdit& edit, const std::string& masterPassword, std::string_view section) {
    if (edit.text().isEmpty()) {
        MsgBox(section, "msgErrorPwd", MbIconError);
        edit.setFocus();
        return PasswordEntry::Empty;
    }
    // A text the code page cannot hold cannot be the password; it counts as wrong, never as empty.
    QByteArray utf8 = edit.text().toUtf8();
    std::optional<std::string> typed =
        CodePage::Current().FromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    const bool right = typed && *typed == masterPassword;
    WipeBytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
    if (typed)
        WipeString(*typed);
    // The entry goes either way: a wrong one is typed again, a right one has done its work. No
    // password typed here stays behind in the program's memory.
    WipeEntry(edit);
    if (!right) {
        MsgBox(section, "msgErrorWrongPwd", MbIconError);
        edit.setFocus();
        return PasswordEntry::Wrong;
    }
    return PasswordEntry::Right;
}
