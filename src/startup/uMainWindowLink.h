// What the start-up dialogs need of the main window: its place (for the settings store), the login
// text of its status bar and the banner the login dialog shows.
#pragma once

#include "uBannerLink.h"
#include "uConfig.h"

#include <string>

class MainWindowLink : public WindowPlacement {
public:
    // Shows the text (code-page bytes) in panel 0 of the status bar.
    virtual void SetLoginStatus(const std::string& text) = 0;
    // The banner the login dialog shows and counts clicks on; none unless the window runs a banner client.
    virtual BannerLink* DialogBanner() { return nullptr; }
};
