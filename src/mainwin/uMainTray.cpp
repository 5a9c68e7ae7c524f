// The main window and the notification area: the icon, its clicks and hiding into it.
#include "uMain.h"

#include "uConfig.h"
#include "uForeground.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

// The icon's tip is the window's caption, at most 63 characters.
QString TrayTip(const QString& caption) {
    return caption.left(63);
}

} // namespace

void TFVorkey::AddTrayIcon() {
    if (!trayAvailable_)
        return;
    if (!tray_) {
        tray_ = seams_->CreateTrayIcon();
        tray_->onClick = [this](TrayClick click) { TrayIconClick(click); };
    }
    tray_->Show(windowIcon(), TrayTip(windowTitle()), PopupMenu);
}

void TFVorkey::RemoveTrayIcon() {
    if (tray_)
        tray_->Remove();
}

bool TFVorkey::TrayIconShown() const {
    return tray_ && tray_->Shown();
}

void TFVorkey::TrayIconClick(TrayClick click) {
    if (click == TrayClick::Left) {
        if (!state_.Config.Automatic)
            sBtnReloadClick();
        show();
        ForceForegroundWindow(this);
    } else {
        // The desktop opens PopupMenu itself; it offers to show the window only while it is hidden.
        pmnSiteInfo->setEnabled(!isVisible());
        if (QWidget* active = QApplication::activeModalWidget())
            ForceForegroundWindow(active);
    }
}

void TFVorkey::pmnSiteInfoClick() {
    show();
    ForceForegroundWindow(this);
}

void TFVorkey::AnimateTray(bool toWindow) {
    // The window manager animates showing and hiding the way the desktop is set up to; there is no
    // portable way to draw from the window to the notification area, so nothing is drawn here.
    (void)toWindow;
}

void TFVorkey::HideToTray() {
    if (trayAvailable_)
        hide();
    else
        showMinimized(); // without a notification area the task bar keeps the window reachable
}
