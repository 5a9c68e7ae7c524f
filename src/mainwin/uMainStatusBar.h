// The main window's status bar: panel 0 (150 pixels) holds the login text, panel 1 the mode text.
// The whole bar takes clicks and reports where the pointer moves over it.
#pragma once

#include <QStatusBar>

#include <functional>

class QLabel;

class MainStatusBar : public QStatusBar {
    Q_OBJECT

public:
    static constexpr int Panel0Width = 150;

    explicit MainStatusBar(QWidget* parent = nullptr);

    QLabel* Panel(int index) const { return index == 0 ? panel0_ : panel1_; }

    std::function<void(int globalX)> onClick;
    std::function<void(int x)> onMouseMove;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QLabel* panel0_;
    QLabel* panel1_;
};
