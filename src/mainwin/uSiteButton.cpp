/*
 * Paints the site button in two passes: the style draws only the auto-raise frame, then the icon
 * and caption are drawn at fixed places, so the style can neither move nor shorten them.
 */
#include "uSiteButton.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

SiteButton::SiteButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
}

void SiteButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The frame (shown when hovered or pressed) without the style's own icon and text.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const QRect area = rect();
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    // Worked example: on a 24-pixel-high button the icon sits at x 2, y 4.
    icon().paint(&painter, QRect(2, (area.height() - 16) / 2, 16, 16), Qt::AlignCenter, mode);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(QRect(CaptionLeft, 0, area.width() - CaptionLeft, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
}
