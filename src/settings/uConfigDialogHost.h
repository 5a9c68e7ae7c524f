// What the settings dialog needs of the main window, and nothing more: its place and its status bar's
// login text (MainWindowLink, for the settings store and the confirmation), the switch between
// automatic and manual mode, the address box set from the current browser's page, and the folder
// chooser. The main window implements it; tests use a fake.
//
// The host also knows the settings dialog that exists, whoever opened it: a log-out closes it as
// Cancel before the user is gone, so that it never stores anything for a user who is no longer the one
// logged in.
#pragma once

#include "uMainWindowLink.h"

#include <optional>
#include <string>

class QWidget;
class TFConfig;

class ConfigDialogHost : public MainWindowLink {
public:
    // The main window's ActionManual: inverts the Automatic setting, saves the settings, and follows
    // the browsers (automatic) or lets go of them (manual).
    virtual void ToggleBrowserMode() = 0;
    // Sets the address box to the page the current browser shows, as Reload does, and looks it up; with
    // no browser page the address box stays as it is. Never the default address: the panel must not
    // offer a site's login for a page the browser does not show.
    virtual void ShowBrowserPage() = 0;
    // The folder chooser, modally over `over`, with the caption `caption` (code-page bytes), opening at
    // `start`: the chosen folder, or nothing when the user cancelled. Folders are file-system bytes.
    virtual std::optional<std::string> ChooseFolder(QWidget* over, const std::string& caption,
                                                    const std::string& start) = 0;

    // The settings dialog that exists now (from its creation to its destruction), or nullptr.
    TFConfig* OpenConfig() const { return config_; }
    // The user is being logged out: an open settings dialog is closed as Cancel and stores nothing
    // afterwards.
    void CloseConfigDialog();

private:
    friend class TFConfig; // enters and leaves itself
    TFConfig* config_ = nullptr;
};
