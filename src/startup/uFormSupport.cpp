#include "uFormSupport.h"

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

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

void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

void TKeyPreviewDialog::PreviewKeysOf(std::initializer_list<QWidget*> controls) {
    for (QWidget* control : controls)
        control->installEventFilter(this);
}

bool TKeyPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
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
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        FormShow();
    }
}
