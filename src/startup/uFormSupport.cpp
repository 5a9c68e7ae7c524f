/*
 * Gives the start-up dialogs a shared frame, font and layout, and routes their keys to the form
 * first. SetUpFixedDialog and MakeFormButton build the form. After a language file replaces the
 * texts, a dialog first asks TextOverflow and LabelColumnShortfall how much room it lacks. It then
 * calls WidenDialog before FitLabelColumn, so that the fields moved right still keep their width.
 * TKeyPreviewDialog filters the keys of the controls named in PreviewKeysOf into FormKeyDown, and
 * centres the dialog before FormShow runs.
 */
#include "uFormSupport.h"

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

#include <algorithm>

void SetUpFixedDialog(QDialog* dialog, int clientWidth, int clientHeight) {
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(clientWidth, clientHeight);
    dialog->setSizeGripEnabled(false);
    QFont font(Designed("굴림"));
    font.setPixelSize(12);
    dialog->setFont(font);
}

QPushButton* MakeFormButton(QWidget* parent, const char* utf8Caption, int left, int top, int width, int height) {
    auto* button = new QPushButton(Designed(utf8Caption), parent);
    button->setGeometry(left, top, width, height);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

int TextOverflow(const QWidget* control) {
    // Example: a label whose text needs 130 pixels but is 100 wide lacks 30; a wider label gives
    // 0, never a negative value.
    return std::max(0, control->sizeHint().width() - control->width());
}

namespace {

constexpr int LabelGap = 4; // between a label's text and its field

int WidestLabel(std::initializer_list<LabelRow> rows) {
    int widest = 0;
    for (const LabelRow& row : rows)
        widest = std::max(widest, row.label->sizeHint().width());
    return widest;
}

} // namespace

int LabelColumnShortfall(std::initializer_list<LabelRow> rows, int minFieldWidth) {
    const int widest = WidestLabel(rows);
    int lacking = 0;
    for (const LabelRow& row : rows) {
        const QRect field = row.field->geometry();
        // This is where FitLabelColumn would put the field's left edge, so the answer matches the
        // layout it makes. Example: label at x 12 with the widest text 70 gives 86.
        const int fieldLeft = std::max(field.left(), row.label->x() + widest + LabelGap);
        // QRect::right() is left + width - 1, hence the + 1. Since lacking starts at 0, fields
        // that already have room never make the answer negative.
        lacking = std::max(lacking, minFieldWidth - (field.right() + 1 - fieldLeft));
    }
    return lacking;
}

void FitLabelColumn(std::initializer_list<LabelRow> rows) {
    const int widest = WidestLabel(rows);
    for (const LabelRow& row : rows) {
        QLabel* label = row.label;
        if (label->width() < widest)
            label->resize(widest, label->height());
        const int fieldLeft = label->x() + widest + LabelGap;
        const QRect field = row.field->geometry();
        if (field.left() < fieldLeft)
            row.field->setGeometry(fieldLeft, field.top(), std::max(0, field.right() + 1 - fieldLeft), field.height());
    }
}

void WidenDialog(QDialog* dialog, int extra, std::initializer_list<QWidget*> stretch,
                 std::initializer_list<QWidget*> centred) {
    // The dialog only grows: a zero or negative amount changes nothing.
    if (extra <= 0)
        return;
    dialog->setFixedSize(dialog->width() + extra, dialog->height());
    for (QWidget* control : stretch)
        control->resize(control->width() + extra, control->height());
    for (QWidget* control : centred)
        control->move(control->x() + extra / 2, control->y());
}

void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame = window->frameGeometry();
    // The frame geometry includes the title bar, so the whole window is centred, not only its
    // client area.
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

bool MoveOnEnter(QWidget* control, int key, std::initializer_list<QWidget*> chain, QAbstractButton* ok) {
    if (!IsEnterKey(key))
        return false;
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->click();
        return true;
    }
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        if (*it != control)
            continue;
        if (std::next(it) == chain.end())
            ok->click();
        else
            (*std::next(it))->setFocus();
        return true;
    }
    // A control that is neither a button nor in the chain leaves the key to the caller.
    return false;
}

void TKeyPreviewDialog::PreviewKeysOf(std::initializer_list<QWidget*> controls) {
    for (QWidget* control : controls)
        control->installEventFilter(this);
}

bool TKeyPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // True from FormKeyDown swallows the key, so the control never sees it.
        if (FormKeyDown(static_cast<QWidget*>(watched), key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TKeyPreviewDialog::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(this, event->key()))
        return;
    QDialog::keyPressEvent(event);
}

void TKeyPreviewDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asks for centres the dialog and runs FormShow. A show from the
    // window system, such as a restore, leaves the position alone.
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        FormShow();
    }
}
