// The main window's status bar: panel 0 (150 pixels) holds the login text, panel 1 the mode text, and
// at the right end of the mode panel, while the program follows a real browser, a dot that says whether the
// browser is connected (green) or not (grey); its text is its tooltip. The whole bar takes clicks and
// reports where the pointer moves over it.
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
    QLabel* BrowserPanel() const { return browser_; }

    // connections < 0: no real browser is followed, and the panel is hidden.
    void ShowBrowserState(int connections, const QString& text);
    // The text of the browser panel, and whether a point of the bar (x from its left) lies on it.
    QString BrowserText() const { return browserText_; }
    bool OverBrowserPanel(int x) const;

    std::function<void(int globalX)> onClick;
    std::function<void(int x)> onMouseMove;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void PlaceBrowserDot();

    QLabel* panel0_;
    QLabel* panel1_;
    QLabel* browser_;
    QString browserText_;
};
