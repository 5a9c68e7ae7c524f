// When a mouse move over the ID or password field starts dragging its text out, and what the drag
// carries.
#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

#include <string_view>

class QMimeData;

inline constexpr int TextDragDistance = 10;

// True when exactly the left or exactly the right button is held, no Shift, Ctrl or Alt, and the
// pointer is at least 10 pixels from where the button went down, horizontally or vertically.
bool TextDragStarts(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint start, QPoint now);

// The data of a dragged site text, from its code-page bytes: plain text, in which a byte the code page
// cannot decode becomes U+FFFD (never an escape such as "\xA2" that a drop would take as typed text),
// and the bytes unchanged under TextDragCodePageFormat(). The caller owns the result.
QMimeData* TextDragData(std::string_view bytes);
// "text/plain;charset=" and the code page's name.
QString TextDragCodePageFormat();
