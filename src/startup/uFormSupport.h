// Small pieces the start-up dialogs share: the designed font, a fixed dialog frame, centring, and
// design-time texts.
#pragma once

#include <QDialog>
#include <QString>

#include <initializer_list>

class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;

// Design-time text, written as UTF-8 in the source.
inline QString Designed(const char* utf8) { return QString::fromUtf8(utf8); }

// A fixed single border with only the system menu (close), the given client size, the designed font
// (굴림, 12 pixels high) and no size grip.
void SetUpFixedDialog(QDialog* dialog, int clientWidth, int clientHeight);

// A push button at a fixed place that never acts as the default button: Enter is the form's to handle.
QPushButton* MakeFormButton(QWidget* parent, const char* utf8Caption, int left, int top, int width, int height);

// Laying out texts that a language file replaced: a text is never cut off.
//
// The narrowest a text field of a start-up dialog becomes to make room for its label.
inline constexpr int MinFieldWidth = 80;
//
// The pixels `control` (a label or a check box) lacks to show its whole text in its font; 0 when it fits.
int TextOverflow(const QWidget* control);

// A label beside the field it names.
struct LabelRow {
    QLabel* label;
    QWidget* field;
};
// Rows of labels with their fields to the right. FitLabelColumn makes each label as wide as the widest
// label text needs and moves a field that this would overlap to the right, keeping its right edge.
// LabelColumnShortfall answers beforehand how much wider the form must become (WidenDialog, the fields
// with it) for every field to keep `minFieldWidth` then; 0 when none lacks it.
int LabelColumnShortfall(std::initializer_list<LabelRow> rows, int minFieldWidth);
void FitLabelColumn(std::initializer_list<LabelRow> rows);

// Makes a fixed dialog `extra` pixels wider: the `stretch` controls grow by as much, the `centred` ones
// move by half of it.
void WidenDialog(QDialog* dialog, int extra, std::initializer_list<QWidget*> stretch,
                 std::initializer_list<QWidget*> centred);

// Moves the window to the middle of the screen it is on.
void CentreOnScreen(QWidget* window);

// True for the Enter keys (main keyboard and keypad).
bool IsEnterKey(int key);

// The dialogs' Enter key: on a button it clicks that button; in one of the edits of `chain` it moves to
// the next, and in the last one it clicks `ok`. True when the key was used so.
bool MoveOnEnter(QWidget* control, int key, std::initializer_list<QWidget*> chain, QAbstractButton* ok);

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
