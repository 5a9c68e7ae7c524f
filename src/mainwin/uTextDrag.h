// When a mouse move over the ID or password field starts dragging its text out.
#pragma once

#include <QPoint>
#include <Qt>

inline constexpr int TextDragDistance = 10;

// True when exactly the left or exactly the right button is held, no Shift, Ctrl or Alt, and the
// pointer is at least 10 pixels from where the button went down, horizontally or vertically.
bool TextDragStarts(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint start, QPoint now);
