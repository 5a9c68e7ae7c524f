#include "uForeground.h"

#include <QApplication>
#include <QWidget>

bool ForceForegroundWindow(QWidget* window) {
    if (window == nullptr)
        return false;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (window->isVisible() && window->isActiveWindow())
        return true;
    window->show();
    window->raise();
    window->activateWindow();
    // The window system answers the activation as an event; let it arrive before asking.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return window->isActiveWindow();
}
