#include "uForeground.h"

#include <QApplication>
#include <QWidget>

bool ForceForegroundWindow(QWidget* window) {
    // Bringing to the front is no showing: a hidden window stays hidden (callers show it first).
    if (window == nullptr || !window->isVisible())
        return false;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (window->isActiveWindow())
        return true;
    window->raise();
    window->activateWindow();
    // No events are processed here: the caller's handler goes on undisturbed. A window system that
    // answers the activation later makes this false for now, though the window will come to the front.
    return window->isActiveWindow();
}
