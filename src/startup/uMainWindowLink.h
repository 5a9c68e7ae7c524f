// What the start-up dialogs need of the main window: its place (for the settings store) and the
// login text of its status bar.
#pragma once

#include "uConfig.h"

#include <string>

class MainWindowLink : public WindowPlacement {
public:
    // Shows the text (code-page bytes) in panel 0 of the status bar.
    virtual void SetLoginStatus(const std::string& text) = 0;
};
