// The real browser's provider listening in a temporary folder, fake extensions connected to it, and
// the tracker on top with the fake main window. Waiting is for the provider to take what was sent
// (delivered or dropped), never for time.
#pragma once

#include "FakeExtension.h"
#include "FakeTrackerHost.h"
#include "TempDir.h"
#include "uChromeBrowser.h"
#include "uCodePage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Runs the event loop until the condition holds (false when it still does not after a generous
// deadline: a test then fails instead of hanging).
inline bool PumpUntil(const std::function<bool()>& done, int maxMs = 10000) {
    QDeadlineTimer deadline(maxMs);
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Code-page bytes of a UTF-8 text.
inline std::string Page(const char* utf8) {
    return *CodePage::Current().FromUtf8(utf8);
}

struct ChromeRig {
    ChromeRig() {
        QObject::connect(&provider, &TChromeBrowser::ConnectionsChanged,
                         [this](int count) { connectionSignals.push_back(count); });
        listening = provider.Listen(Path(), why);
    }
    ~ChromeRig() {
        tracker.reset();
        QCoreApplication::removePostedEvents(&host.receiver);
    }

    QString Path() const { return QString::fromStdString(dir.File("run/bridge")); }

    // A fake extension, connected once the provider has accepted it.
    FakeExtension& Connect() {
        const int before = provider.ConnectionCount();
        extensions.push_back(std::make_unique<FakeExtension>(Path()));
        PumpUntil([&] { return provider.ConnectionCount() > before; });
        return *extensions.back();
    }
    FakeExtension& Ext(std::size_t i = 0) { return *extensions.at(i); }

    // Messages the provider has taken: delivered as events or dropped.
    std::uint64_t Taken() const { return provider.Counters().events + provider.Counters().dropped; }
    bool WaitTaken(std::uint64_t count) {
        return PumpUntil([&] { return Taken() >= count; });
    }
    // Sends a message and waits until the provider has taken it (and everything it set off is done).
    bool Send(const QJsonObject& message, std::size_t extension = 0) {
        const std::uint64_t target = Taken() + 1;
        Ext(extension).Send(message);
        return WaitTaken(target);
    }
    bool SendRaw(const QByteArray& bytes, std::size_t extension = 0) {
        const std::uint64_t target = Taken() + 1;
        Ext(extension).SendRaw(bytes);
        return WaitTaken(target);
    }

    TFBrowser& Start() {
        tracker = std::make_unique<TFBrowser>(host, provider);
        return *tracker;
    }
    int Sinks() const { return tracker && tracker->SinkList ? static_cast<int>(tracker->SinkList->size()) : -1; }

    // The open tab's window and browser.
    WindowHandle WindowOf(int tab, int connection = 1) const {
        for (const TChromeTabInfo& info : provider.Tabs())
            if (info.tab == tab && info.connection == connection)
                return info.window;
        return 0;
    }
    BrowserPtr BrowserOfTab(int tab, int connection = 1) const { return provider.BrowserOf(WindowOf(tab, connection)); }
    // The tab's document as the tracker would get it.
    DocumentPtr DocumentOf(int tab) const {
        UnknownPtr object;
        BrowserPtr browser = BrowserOfTab(tab);
        if (!browser || !browser->get_Document(object))
            return nullptr;
        return QueryAs<IHTMLDocument2>(object);
    }
    BrowserPtr Current() const { return tracker ? tracker->CurrentBrowser : nullptr; }

    TempDir dir;
    FakeTrackerHost host;
    TChromeBrowser provider;
    QString why;
    bool listening = false;
    std::vector<int> connectionSignals;
    std::vector<std::unique_ptr<FakeExtension>> extensions;
    std::unique_ptr<TFBrowser> tracker;
};

// Frames of the requests of one type, in order.
inline std::vector<int> FramesOf(const std::vector<QJsonObject>& requests) {
    std::vector<int> frames;
    for (const QJsonObject& request : requests)
        frames.push_back(request.value("frame").toInt());
    return frames;
}
