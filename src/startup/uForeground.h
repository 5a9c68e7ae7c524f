// Bringing a window to the front.
#pragma once

class QWidget;

// Restores the window when minimised, shows it, raises and activates it; answers whether it is the
// active window afterwards (a window system that activates later answers false at first).
bool ForceForegroundWindow(QWidget* window);
