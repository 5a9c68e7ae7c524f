// What the main window asks of the desktop: running its dialogs modally, opening web pages and the
// help page, the notification-area icon and dragging text out. The program uses the defaults; tests
// replace them to drive the dialogs and to see what would have been opened.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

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
    virtual ~MainSeams() = default;

    // Runs the dialog modally and answers its result (ExecModal).
    virtual int Exec(QDialog& dialog);
    // Opens a file or address with the desktop's default handler.
    virtual void OpenUrl(const QUrl& url);
    // Opens an address in the web browser: the browser command with the address as its only
    // argument; the default handler when the command cannot be started.
    virtual void OpenInBrowser(const std::string& address);
    // Whether the desktop has a notification area.
    virtual bool TrayAvailable() const;
    virtual std::unique_ptr<TrayIconHost> CreateTrayIcon();
    // Drags the text out of `source` with copy as the only effect; returns when the drop is over.
    virtual void DragText(QWidget* source, const QString& text);
};

// The command that opens web pages.
inline constexpr const char* BrowserCommand = "chromium";
