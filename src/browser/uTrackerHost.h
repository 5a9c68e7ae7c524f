// What the browser tracker needs of the main window, and nothing more: the address box, the state of
// the current-site panel, the Fill button, the pop-up, the settings it reads, and the receiver of the
// login-captured message. The main window implements it; tests use a fake.
#pragma once

#include "uGlobal.h"

#include <QEvent>

#include <string>
#include <string_view>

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
    // The ID and password of the site the panel shows (empty when no site matched): the stored
    // record's code-page bytes, never the texts the widgets show.
    virtual std::string SiteId() const = 0;
    virtual std::string SitePwd() const = 0;

    // Enables or disables btnFill.
    virtual void SetFillEnabled(bool enabled) = 0;
    // The program is locked (the lock dialog is up): no page gets the site's ID and password, neither
    // by Fill nor by AutoFill, until it is unlocked.
    virtual bool Locked() const = 0;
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

// Fill has something to write only for a site with an ID or a password. A site with neither is never
// filled (a fill would only erase what the user typed), and Fill stays disabled for it whichever of the
// panel's lookup and the page scan runs last.
inline bool SiteCanFill(std::string_view id, std::string_view pwd) {
    return !id.empty() || !pwd.empty();
}

// The Fill button after the main window looked the address up and shows the site's ID and password
// (both empty when no site matched): disabled with nothing to fill; otherwise enabled in manual mode,
// and in automatic mode left as the page scan set it (`enabled`).
inline bool FillEnabledAfterLookup(bool enabled, bool automatic, std::string_view id, std::string_view pwd) {
    if (!SiteCanFill(id, pwd))
        return false;
    return automatic ? enabled : true;
}
