// The banner client of the main window: creating and renewing it, the picture in ADBar, the views
// counted every 10 seconds and the clicks on the banner here and in the login and lock dialogs.
#include "uMain.h"

#include "uStart.h"
#include "uUpdate.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

namespace {

constexpr int ViewInterval = 10'000;           // ADTimer
constexpr int RenewalInterval = 6 * 3'600'000; // BannerTimer: 6 hours

// Runs a function on a left click on the watched widget.
class BannerClickWatcher : public QObject {
public:
    BannerClickWatcher(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            static_cast<QWidget*>(watched)->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            onClick_();
        return false;
    }

private:
    std::function<void()> onClick_;
};

} // namespace

// What the login and lock dialogs reach of the banner: the current picture and the click.
class TFVorkey::AdBannerLink : public BannerLink {
public:
    explicit AdBannerLink(TFVorkey& w) : w_(w) {}
    std::string BannerPicture() const override { return w_.Banner ? w_.Banner->CurrentBannerPath() : std::string(); }
    void BannerClick() override { w_.OpenBannerAddress(); }

private:
    TFVorkey& w_;
};

BannerLink* TFVorkey::DialogBanner() {
    if (!bannerLink_)
        bannerLink_ = std::make_unique<AdBannerLink>(*this);
    return bannerLink_.get();
}

void TFVorkey::BuildBanner() {
    ADTimer = new QTimer(this);
    ADTimer->setInterval(ViewInterval);
    connect(ADTimer, &QTimer::timeout, this, &TFVorkey::ADTimerTimer);
    BannerTimer = new QTimer(this);
    BannerTimer->setInterval(RenewalInterval);
    connect(BannerTimer, &QTimer::timeout, this, &TFVorkey::BannerTimerTimer);
    ADBar->installEventFilter(new BannerClickWatcher(ADBar, [this] { ADBarClick(); }));
}

void TFVorkey::CreateBanner() {
    Banner = std::make_unique<TfUpdate>();
    Banner->WriteCounters();
    LoadBanner();
    ADTimer->start();
    BannerTimer->start();
}

void TFVorkey::LoadBanner() {
    const std::string file = Banner ? Banner->CurrentBannerPath() : std::string();
    QPixmap picture;
    if (!file.empty() && picture.load(QString::fromStdString(file)))
        ADBar->setPixmap(picture);
    else
        ADBar->clear();
}

void TFVorkey::ADTimerTimer() {
    if (!Banner)
        return;
    bool shown = isVisible();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!shown && qobject_cast<TFStart*>(window) != nullptr && window->isVisible())
            shown = true;
    if (shown)
        Banner->CountView();
}

void TFVorkey::BannerTimerTimer() {
    BannerTimer->stop();
    // The new client reads the counters from the registry: what this one counted since its creation is
    // written first, so no view or click is lost.
    if (Banner)
        Banner->WriteCounters();
    Banner.reset();
    CreateBanner();
}

void TFVorkey::ADBarClick() {
    if (ADBar->pixmap().isNull())
        return;
    OpenBannerAddress();
}

void TFVorkey::OpenBannerAddress() {
    if (!Banner)
        return;
    Banner->CountClick();
    // The address came from the banner server: only an absolute web address is opened, and it goes to
    // the browser as a URL; anything else is dropped without a word, as the user never typed it.
    const PageAddress page = BannerClickPage(Banner->ClickAddress());
    if (page.kind == PageAddressKind::Page)
        seams_->OpenPage(page.url);
}
