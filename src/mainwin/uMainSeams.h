// What the main window asks of the desktop: running its dialogs modally, opening web pages and the
// help page, the notification-area icon, dragging text out, and the web browser the tracker follows.
// The program uses the defaults; tests replace them to drive the dialogs, to see what would have been
// opened and to put browser windows of their own in front of the tracker.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

class IBrowserPlatform;
class QDialog;
class QIcon;
class QMenu;
class QUrl;
class QWidget;

enum class TrayClick { Left, Right };

// The icon in the notification area.
class TrayIconHost {
public:
    virtual ~TrayIconHost() = default;
    // Shows the icon with its tip; `menu` is what a right click opens.
    virtual void Show(const QIcon& icon, const QString& tip, QMenu* menu) = 0;
    virtual void Remove() = 0;
    virtual bool Shown() const = 0;
    virtual void SetTip(const QString& tip) = 0;

    // Set by the main window: a click on the icon.
    std::function<void(TrayClick)> onClick;
};

class MainSeams {
public:
    MainSeams();
    virtual ~MainSeams();

    // Runs the dialog modally and answers its result (ExecModal).
    virtual int Exec(QDialog& dialog);
    // Opens a page the window built or accepted (PageForAddress): an http or https page in a new tab of
    // the browser connected through the extension; otherwise, and a local file such as the help page,
    // with the desktop's default handler. Always as a URL, never on a program's command line; any
    // other kind of URL opens nothing.
    virtual void OpenPage(const QUrl& page);
    // Whether the desktop has a notification area.
    virtual bool TrayAvailable() const;
    virtual std::unique_ptr<TrayIconHost> CreateTrayIcon();
    // Drags a text, given as code-page bytes, out of `source` with copy as the only effect
    // (TextDragData); returns when the drop is over.
    virtual void DragText(QWidget* source, const std::string& bytes);
    // The browser windows the tracker follows. The seams own them, so they outlive the tracker. By
    // default the user's own browser through Vorkey's extension; the in-memory browser described by
    // the file that VORKEY_BROWSER_MODEL names when that is set.
    virtual IBrowserPlatform& BrowserPlatform();
    // How many browsers are connected through the extension; -1 when the browser followed is not a
    // real one (the in-memory browser).
    virtual int BrowserConnections();

    // Set by the main window: the number of connected browsers changed.
    std::function<void()> onBrowserConnectionsChanged;

private:
    std::unique_ptr<IBrowserPlatform> browser_;
};

// The environment variable that names a browser description file (JSON) for the in-memory browser.
inline constexpr const char* BrowserModelVariable = "VORKEY_BROWSER_MODEL";

// The browser the program follows: the in-memory browser loaded from the file that
// VORKEY_BROWSER_MODEL names; when the variable is unset or empty, the user's own browser, reached
// through the extension's bridge on the socket in the user's runtime folder. A file that cannot be
// loaded gives an empty in-memory browser, and a socket that cannot be listened on a real browser that
// never connects; `error` says why.
std::unique_ptr<IBrowserPlatform> BrowserPlatformFromEnvironment(std::string& error);
