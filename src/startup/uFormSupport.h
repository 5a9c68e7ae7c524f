// Small pieces the start-up dialogs share: the designed font, a fixed dialog frame, centring, and
// design-time texts.
#pragma once

#include <QString>

class QDialog;
class QWidget;

// Design-time text, written as UTF-8 in the source.
inline QString Designed(const char* utf8) { return QString::fromUtf8(utf8); }

// A fixed single border with only the system menu (close), the given client size, the designed font
// (굴림, 12 pixels high) and no size grip.
void SetUpFixedDialog(QDialog* dialog, int clientWidth, int clientHeight);

// Moves the window to the middle of the screen it is on.
void CentreOnScreen(QWidget* window);

// True for the Enter keys (main keyboard and keypad).
bool IsEnterKey(int key);
