// The site button sBtnSelSite: a flat button with a 16 x 16 picture on its left and, from 20 pixels
// on, its caption as given, left-aligned and never shortened by the style (the window fits and pads
// the caption to the button itself).
#pragma once

#include <QToolButton>

class SiteButton : public QToolButton {
    Q_OBJECT

public:
    // Where the caption starts; the caption has the button's width less this.
    static constexpr int CaptionLeft = 20;

    explicit SiteButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
