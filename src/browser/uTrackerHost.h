// What the browser tracker needs of the main window, and nothing more: the address box, the state of
// the current-site panel, the Fill button, the pop-up, the settings it reads, and the receiver of the
// login-captured message. The main window implements it; tests use a fake.
#pragma once

#include "uGlobal.h"

#include <QEvent>

#include <string>

class QObject;

// Posted (never sent) to the main window after each login capture; it carries nothing, the receiver
// reads the captured strings from the tracker.
inline constexpr int WM_LOGINCAPTURED = 1027;
inline constexpr QEvent::Type LoginCapturedEvent = static_cast<QEvent::Type>(WM_LOGINCAPTURED);
static_assert(WM_LOGINCAPTURED > QEvent::User && WM_LOGINCAPTURED < QEvent::MaxUser);

class TrackerHost {
public:
    virtual ~TrackerHost() = default;

    // The logged-in user's settings; the tracker reads Automatic, Login, AutoFill and DefaultUrl at
    // each use.
    virtual const RecConfig& Settings() const = 0;

    // Sets the text of the address box eCurURL. When the text changes, the main window looks the
    // address up and fills its panel (SiteFound, SiteNoPopup, the ID and password texts) before this
    // returns; the same text again changes nothing.
    virtual void SetCurrentUrl(const std::string& url) = 0;

    // The panel shows a stored site that matched the current address.
    virtual bool SiteFound() const = 0;
    // The shown site's no-pop-up flag.
    virtual bool SiteNoPopup() const = 0;
    // The texts of the panel's ID and password fields (empty when no site matched).
    virtual std::string SiteId() const = 0;
    virtual std::string SitePwd() const = 0;

    // Enables or disables btnFill.
    virtual void SetFillEnabled(bool enabled) = 0;
    // Shows the main window, gives btnFill the keyboard focus and brings the window to the front.
    virtual void PopUpForFill() = 0;

    // A site editor is open.
    virtual bool SiteEditorOpen() const = 0;
    // The object that gets LoginCapturedEvent posted; none: nothing is posted.
    virtual QObject* LoginCapturedReceiver() = 0;

    // A plain message box with a fixed text (not from the language file).
    virtual void ShowPlainMessage(const std::string& text) = 0;
    // Asks the application to end; the call returns and the program ends once control is back in its
    // event loop.
    virtual void TerminateApplication() = 0;
};
