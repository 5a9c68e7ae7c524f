#include "uMainStatusBar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    setFixedHeight(19);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    panel0_ = new QLabel(this);
    panel1_ = new QLabel(this);
    // The dot sits at the right end inside the mode panel: the window is too narrow for a panel of
    // its own beside the mode text.
    browser_ = new QLabel(panel1_);
    panel0_->setFixedWidth(Panel0Width);
    browser_->setFixedSize(10, 14);
    // The mode panel takes the room the window leaves it; its text never pushes the dot out.
    panel1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A narrow indent leaves the mode text room for all its letters before the dot.
    panel1_->setIndent(2);
    browser_->setAlignment(Qt::AlignCenter);
    browser_->hide();
    panel1_->installEventFilter(this);
    browser_->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QLabel* panel : {panel0_, panel1_}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Clicks and moves belong to the bar as a whole.
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    addWidget(panel0_);
    addWidget(panel1_, 1);
}

bool MainStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel1_ && event->type() == QEvent::Resize)
        PlaceBrowserDot();
    return QStatusBar::eventFilter(watched, event);
}

void MainStatusBar::PlaceBrowserDot() {
    browser_->move(panel1_->width() - browser_->width() - 1, (panel1_->height() - browser_->height()) / 2);
}

void MainStatusBar::ShowBrowserState(int connections, const QString& text) {
    browserText_ = connections < 0 ? QString() : text;
    browser_->setVisible(connections >= 0);
    // The mode text keeps clear of the dot, with a small gap before it.
    panel1_->setContentsMargins(0, 0, connections >= 0 ? browser_->width() + 3 : 0, 0);
    PlaceBrowserDot();
    if (connections < 0)
        return;
    QPixmap dot(10, 10);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.setBrush(connections > 0 ? QColor(0x2e, 0xb8, 0x4b) : QColor(0xc0, 0xc0, 0xc0));
    painter.drawEllipse(QRectF(1.5, 1.5, 7, 7));
    painter.end();
    browser_->setPixmap(dot);
    browser_->setAccessibleName(text);
}

bool MainStatusBar::OverBrowserPanel(int x) const {
    return !browserText_.isEmpty() && x >= panel1_->geometry().left() + browser_->geometry().left();
}

void MainStatusBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClick)
        onClick(event->globalPosition().toPoint().x());
    QStatusBar::mouseReleaseEvent(event);
}

void MainStatusBar::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove)
        onMouseMove(event->position().toPoint().x());
    QStatusBar::mouseMoveEvent(event);
}
