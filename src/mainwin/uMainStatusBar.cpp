#include "uMainStatusBar.h"

#include <QLabel>
#include <QMouseEvent>

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    setFixedHeight(19);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    panel0_ = new QLabel(this);
    panel1_ = new QLabel(this);
    panel0_->setFixedWidth(Panel0Width);
    for (QLabel* panel : {panel0_, panel1_}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Clicks and moves belong to the bar as a whole.
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    addWidget(panel0_);
    addWidget(panel1_, 1);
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
