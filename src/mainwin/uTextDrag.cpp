/*
 * Decides when a press and move on a site text becomes a drag, and builds what the drag carries:
 * readable text for any drop target, and the unchanged code-page bytes under their own format.
 */
#include "uTextDrag.h"

#include "uCodePage.h"

#include <QByteArray>
#include <QMimeData>

#include <cstdlib>

bool TextDragStarts(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint start, QPoint now) {
    // Both buttons held together are neither value, so they start no drag.
    if (buttons != Qt::LeftButton && buttons != Qt::RightButton)
        return false;
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    // Worked example: pressed at (5, 5), now at (14, 15): x moved 9, y moved 10, so the drag
    // starts.
    return std::abs(now.x() - start.x()) >= TextDragDistance || std::abs(now.y() - start.y()) >= TextDragDistance;
}

QMimeData* TextDragData(std::string_view bytes) {
    auto* data = new QMimeData;
    const std::string utf8 = CodePage::Current().ToUtf8Replacing(bytes);
    data->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    data->setData(TextDragCodePageFormat(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return data;
}

QString TextDragCodePageFormat() {
    return QStringLiteral("text/plain;charset=") + QString::fromStdString(CodePage::Current().Name());
}
