/*
 * Checks edit text by converting it to the current code page: text the code page cannot hold, or
 * text longer than the byte limit, is refused. Password edits are set to show asterisks and to
 * prefer Latin, non-predictive input.
 */
#include "uByteLimit.h"

#include "uCodePage.h"

#include <QComboBox>
#include <QLineEdit>

#include <optional>

CodePageValidator::CodePageValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State CodePageValidator::validate(QString& input, int& /*pos*/) const {
    const std::optional<std::string> bytes = CodePage::Current().FromUtf8(input.toStdString());
    // No Intermediate state is given, so an unconvertible keystroke or paste is refused outright
    // and the edit keeps its previous text.
    if (!bytes)
        return Invalid;
    // The limit counts code-page bytes, not characters: a character that takes two bytes uses two
    // of the limit.
    if (maxBytes_ >= 0 && bytes->size() > static_cast<std::size_t>(maxBytes_))
        return Invalid;
    return Acceptable;
}

void LimitToCodePage(QLineEdit* edit, int maxBytes) {
    edit->setValidator(new CodePageValidator(maxBytes, edit));
}

void LimitToCodePage(QComboBox* box, int maxBytes) {
    box->setValidator(new CodePageValidator(maxBytes, box));
}

void MakePasswordEdit(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhLatinOnly | Qt::ImhSensitiveData |
                              Qt::ImhNoPredictiveText);
}
