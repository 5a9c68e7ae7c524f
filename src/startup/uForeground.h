// Bringing a window to the front.
#pragma once

class QWidget;

// Restores the window when minimised, raises and activates it; answers whether it is the active
// window afterwards (a window system that activates later answers false at first). A hidden window is
// left hidden and the answer is false: callers show the window first.
bool ForceForegroundWindow(QWidget* window);
