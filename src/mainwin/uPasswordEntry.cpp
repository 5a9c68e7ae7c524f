#include "uPasswordEntry.h"

#include "uByteLimit.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uMessageService.h"

#include <QLineEdit>

#include <optional>

void SetupPasswordEdit(QLineEdit& edit) {
    MakePasswordEdit(&edit);
    LimitToCodePage(&edit, -1);
}

PasswordEntry CheckPasswordEntry(QLineEdit& edit, const std::string& masterPassword, std::string_view section) {
    if (edit.text().isEmpty()) {
        MsgBox(section, "msgErrorPwd", MbIconError);
        edit.setFocus();
        return PasswordEntry::Empty;
    }
    // A text the code page cannot hold cannot be the password; it counts as wrong, never as empty.
    const QByteArray utf8 = edit.text().toUtf8();
    const std::optional<std::string> typed =
        CodePage::Current().FromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!typed || *typed != masterPassword) {
        MsgBox(section, "msgErrorWrongPwd", MbIconError);
        edit.setFocus();
        edit.selectAll();
        return PasswordEntry::Wrong;
    }
    return PasswordEntry::Right;
}
