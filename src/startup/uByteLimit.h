// Input limits counted in code-page bytes: an edit refuses text its code page cannot hold and text
// longer than its limit in bytes.
#pragma once

#include <QValidator>

class QComboBox;
class QLineEdit;

class CodePageValidator : public QValidator {
public:
    // `maxBytes` < 0: no limit on the length, only on what the code page can hold.
    explicit CodePageValidator(int maxBytes, QObject* parent = nullptr);
    int MaxBytes() const { return maxBytes_; }
    State validate(QString& input, int& pos) const override;

private:
    int maxBytes_;
};

// Gives the edit (or the editable box's edit) a CodePageValidator.
void LimitToCodePage(QLineEdit* edit, int maxBytes);
void LimitToCodePage(QComboBox* box, int maxBytes);

// Makes the edit a password edit that shows "*" for every character and prefers Latin input.
void MakePasswordEdit(QLineEdit* edit);
