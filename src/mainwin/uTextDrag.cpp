#include "uTextDrag.h"

#include <cstdlib>

bool TextDragStarts(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint start, QPoint now) {
    if (buttons != Qt::LeftButton && buttons != Qt::RightButton)
        return false;
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    return std::abs(now.x() - start.x()) >= TextDragDistance || std::abs(now.y() - start.y()) >= TextDragDistance;
}
