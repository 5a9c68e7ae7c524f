// Mouse work on the main window: the activity check on every event, dragging the ID and the password
// out as text, and snapping the window to the edges of the work area after it was moved.
#include "uMain.h"

#include "uEdgeSnap.h"
#include "uTextDrag.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

bool TFVorkey::eventFilter(QObject* watched, QEvent* event) {
    AppMessage(*event);
    // The address box would take Ctrl+X and Ctrl+A as cut and select-all before the window's commands
    // see them; the commands win, and every other editing key stays with the box.
    if (watched == eCurURL && event->type() == QEvent::ShortcutOverride &&
        IsWindowShortcut(static_cast<const QKeyEvent&>(*event)))
        return true; // left unaccepted, so the shortcut runs
    // Fill pops up with the focus; Enter then fills, as on any focused button.
    if (watched == btnFill && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnFill->click();
            return true;
        }
    }
    if (watched == eId || watched == ePwd) {
        auto* edit = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            EditMouseDown(edit, static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            if (EditMouseMove(edit, move->position().toPoint(), move->buttons(), move->modifiers()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFVorkey::EditMouseDown(QLineEdit* edit, QPoint pos) {
    (void)edit;
    DragStartX = pos.x();
    DragStartY = pos.y();
}

bool TFVorkey::EditMouseMove(QLineEdit* edit, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    if (locked_ || !TextDragStarts(buttons, modifiers, QPoint(DragStartX, DragStartY), pos))
        return false;
    edit->selectAll();
    // The stored bytes go out, not what the edit shows of them; the password in clear even while the
    // field masks it.
    seams_->DragText(edit, edit == eId ? siteId_ : sitePwd_);
    return true;
}

void TFVorkey::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Only the X11 desktop lets a program place its own window. There the window manager moves the
    // window while the user drags it and takes no orders meanwhile, so the snap is applied once the
    // moves have come to rest.
    if (placing_ || !isVisible() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    snapTimer_->start();
}

void TFVorkey::SnapAfterMove() {
    QScreen* screen = this->screen();
    if (screen == nullptr || !isVisible())
        return;
    const QRect frame = frameGeometry();
    const QRect area = screen->availableGeometry();
    const SnapRect proposed{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    const SnapRect work{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    // At rest the window is where the pointer left it: the pointer holds it at its own corner.
    const SnapRect snapped =
        SnapMovingWindow(proposed, work, frame.width(), frame.height(), {frame.left(), frame.top()}, {0, 0});
    if (snapped == proposed)
        return;
    placing_ = true;
    move(snapped.Left, snapped.Top);
    placing_ = false;
}
