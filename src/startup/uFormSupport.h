// Small pieces the start-up dialogs share: the designed font, a fixed dialog frame, centring, and
// design-time texts.
#pragma once

#include <QDialog>
#include <QString>

#include <initializer_list>

class QPushButton;
class QWidget;

// Design-time text, written as UTF-8 in the source.
inline QString Designed(const char* utf8) { return QString::fromUtf8(utf8); }

// A fixed single border with only the system menu (close), the given client size, the designed font
// (굴림, 12 pixels high) and no size grip.
void SetUpFixedDialog(QDialog* dialog, int clientWidth, int clientHeight);

// A push button at a fixed place that never acts as the default button: Enter is the form's to handle.
QPushButton* MakeFormButton(QWidget* parent, const char* utf8Caption, int left, int top, int width, int height);

// Moves the window to the middle of the screen it is on.
void CentreOnScreen(QWidget* window);

// True for the Enter keys (main keyboard and keypad).
bool IsEnterKey(int key);

// A start-up dialog whose form sees every key before its controls (key preview) and that opens centred
// on the desktop.
class TKeyPreviewDialog : public QDialog {
public:
    using QDialog::QDialog;

    // A key pressed in `control` (or in the form itself). True when the form took it.
    virtual bool FormKeyDown(QWidget* control, int key) = 0;

protected:
    // The controls whose keys the form sees first.
    void PreviewKeysOf(std::initializer_list<QWidget*> controls);
    // Runs once the dialog is shown and centred.
    virtual void FormShow() {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
