/*
 * Implements the main window's desktop seams with Qt: modal dialogs, opening pages, the tray icon,
 * text drags and picking the browser the tracker follows. The browser is created on the first
 * BrowserPlatform call and kept in browser_, so OpenPage and BrowserConnections act on that same
 * object. A change in connection count is passed to onBrowserConnectionsChanged, which is read
 * when the signal fires, so the window may set it at any time after creation.
 */
#include "uMainSeams.h"

#include "uBridgeWire.h"
#include "uChromeBrowser.h"
#include "uFormTexts.h"
#include "uMemoryBrowser.h"
#include "uMemoryBrowserJson.h"
#include "uProgramEnd.h"
#include "uTextDrag.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDrag>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

// Fits QSystemTrayIcon to TrayIconHost; only Trigger and Context activations reach onClick, and
// every other activation reason is dropped.
class QtTrayIcon : public TrayIconHost {
public:
    QtTrayIcon() {
        QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            // Checked on each activation, so an icon whose handler is not yet set ignores clicks.
            if (!onClick)
                return;
            if (reason == QSystemTrayIcon::Trigger)
                onClick(TrayClick::Left);
            else if (reason == QSystemTrayIcon::Context)
                onClick(TrayClick::Right);
        });
    }

    void Show(const QIcon& icon, const QString& tip, QMenu* menu) override {
        icon_.setIcon(icon);
        icon_.setToolTip(tip);
        // The desktop opens the menu on a right click itself; the click handler prepares it.
        icon_.setContextMenu(menu);
        icon_.show();
    }
    void Remove() override { icon_.hide(); }
    bool Shown() const override { return icon_.isVisible(); }
    void SetTip(const QString& tip) override { icon_.setToolTip(tip); }

private:
    QSystemTrayIcon icon_;
};

} // namespace

MainSeams::MainSeams() = default;
MainSeams::~MainSeams() = default;

int MainSeams::Exec(QDialog& dialog) {
    return ExecModal(dialog);
}

void MainSeams::OpenPage(const QUrl& page) {
    // A web page needs an http or https scheme and a non-empty host; a URL that is neither that
    // nor a local file opens nothing at all.
    const bool web =
        (page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https")) && !page.host().isEmpty();
    if (!web && !page.isLocalFile())
        return;
    // A connected browser opens a web page in a new tab of the window the user last worked in. The
    // encoded URL is plain ASCII, the same bytes in every code page.
    if (auto* chrome = dynamic_cast<TChromeBrowser*>(browser_.get());
        web && chrome != nullptr && chrome->ConnectionCount() > 0 &&
        chrome->OpenUrl(page.toString(QUrl::FullyEncoded).toStdString()))
        return;
    // Reached for local files, and for web pages when the browser is not the extension-connected
    // one, has no connection, or OpenUrl refuses the URL.
    QDesktopServices::openUrl(page);
}

bool MainSeams::TrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

std::unique_ptr<TrayIconHost> MainSeams::CreateTrayIcon() {
    return std::make_unique<QtTrayIcon>();
}

void MainSeams::DragText(QWidget* source, const std::string& bytes) {
    auto* drag = new QDrag(source);
    drag->setMimeData(TextDragData(bytes));
    // Blocks in its own event loop until the drop ends; copy is both the only allowed action and
    // the default.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

IBrowserPlatform& MainSeams::BrowserPlatform() {
    // Created once only; later calls return the same object, including the empty fallback left
    // after a failed load.
    if (!browser_) {
        std::string error;
        browser_ = BrowserPlatformFromEnvironment(error);
        // The error is only printed; the returned browser is kept and used all the same.
        if (!error.empty())
            std::fprintf(stderr, "vorkey: %s\n", error.c_str());
        if (auto* chrome = dynamic_cast<TChromeBrowser*>(browser_.get()))
            QObject::connect(chrome, &TChromeBrowser::ConnectionsChanged, chrome, [this](int) {
                if (onBrowserConnectionsChanged)
                    onBrowserConnectionsChanged();
            });
    }
    return *browser_;
}

int MainSeams::BrowserConnections() {
    const auto* chrome = dynamic_cast<const TChromeBrowser*>(&BrowserPlatform());
    // May create the browser on this call.
    return chrome != nullptr ? chrome->ConnectionCount() : -1;
}

std::unique_ptr<IBrowserPlatform> BrowserPlatformFromEnvironment(std::string& error) {
    error.clear();
    const char* path = std::getenv(BrowserModelVariable);
    // An unset or empty variable selects the real browser; a failed Listen still returns it, only
    // with an error set.
    if (path == nullptr || *path == '\0') {
        auto chrome = std::make_unique<TChromeBrowser>();
        QString why;
        if (!chrome->Listen(QString::fromStdString(bridge::BridgeSocketPath()), why))
            error = "cannot wait for the browser extension: " + why.toStdString() + "; going on without a browser";
        return chrome;
    }
    auto model = std::make_unique<TMemoryBrowserModel>();
    std::string why;
    if (LoadMemoryBrowserModelFile(path, *model, why))
        return model;
    // The loader's reason may begin with "path: "; that prefix is removed so the path is not named
    // twice in the message.
    const std::string prefix = std::string(path) + ": ";
    if (why.compare(0, prefix.size(), prefix) == 0)
        why.erase(0, prefix.size());
    error = std::string("cannot load the browser description ") + path + " (" + BrowserModelVariable + "): " + why +
            "; going on without browser windows";
    // A description that failed half-way may have left part of itself behind.
    return std::make_unique<TMemoryBrowserModel>();
}
