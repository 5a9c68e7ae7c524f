// The address box, Go, opening the stored site of the panel, and the one way the window opens pages.
#include "uMain.h"

#include "uCaption.h"
#include "uMessageService.h"
#include "uPageAddress.h"

#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <utility>

namespace {

// Runs a function on a left click (press and release) on the watched widget; the widget goes on
// handling the events itself.
class ClickWatcher : public QObject {
public:
    ClickWatcher(QObject* parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                onClick_();
        }
        return false;
    }

private:
    std::function<void()> onClick_;
};

} // namespace

void TFVorkey::BuildNavigation() {
    // The frame around the address box hands its focus on to the box.
    eCurBg->setFocusPolicy(Qt::ClickFocus);
    eCurBg->setFocusProxy(eCurURL);
    connect(eCurURL, &QLineEdit::returnPressed, this, &TFVorkey::sbtnGoClick);
    connect(sbtnGo, &QToolButton::clicked, this, &TFVorkey::sbtnGoClick);
    eUrl->installEventFilter(new ClickWatcher(eUrl, [this] { eUrlClick(); }));

    connect(sBtnSelSite, &QToolButton::clicked, this, &TFVorkey::sBtnSelSiteClick);
    pmSiteList = new QMenu(this);
    pmSiteList->setObjectName(QStringLiteral("pmSiteList"));
    connect(pmSiteList, &QMenu::aboutToShow, this, &TFVorkey::pmSiteListPopup);
    connect(pmSiteList, &QMenu::hovered, this, &TFVorkey::pmSiteListItemHighlight);
    siteMenuIcon_ = QIcon();
    siteMenuIcon_.addPixmap(ImgListIcon[0].pixmap(16, 16), QIcon::Normal);
    siteMenuIcon_.addPixmap(ImgListIcon[1].pixmap(16, 16), QIcon::Active);
    siteMenuIcon_.addPixmap(ImgListIcon[1].pixmap(16, 16), QIcon::Selected);
    TimerMenuHint = new QTimer(this);
    TimerMenuHint->setInterval(1000);
    TimerMenuHint->setSingleShot(true);
    connect(TimerMenuHint, &QTimer::timeout, this, &TFVorkey::TimerMenuHintTimer);
}

void TFVorkey::sbtnGoClick() {
    OpenPage(FromQString(eCurURL->text()));
}

void TFVorkey::eUrlClick() {
    // Nothing while the panel shows no site.
    if (eUrlHint_.empty())
        return;
    OpenPage(StoredSiteAddress(eUrlHint_), eUrlHint_);
}

void TFVorkey::OpenPage(const std::string& address, const std::string& named) {
    const PageAddress page = PageForAddress(address);
    switch (page.kind) {
    case PageAddressKind::Blank:
        return;
    case PageAddressKind::Refused:
        MsgBoxFmt("FVorkey", "msgErrorBadUrl", {named.empty() ? address : named}, MbIconError);
        return;
    case PageAddressKind::Page:
        seams_->OpenPage(page.url);
        return;
    }
}
