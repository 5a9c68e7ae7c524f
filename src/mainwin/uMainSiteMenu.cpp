// The site menu: one item per stored site, the address of the highlighted item beside the cursor, and
// choosing a site, which loads it into the panel whatever the address box says.
#include "uMain.h"

#include "uTextFit.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

// A caption as a menu item shows it as it stands: "&" makes no access key, a tab no shortcut column.
QString MenuItemText(const std::string& caption) {
    QString text = ToQString(caption);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

} // namespace

void TFVorkey::sBtnSelSiteClick() {
    pmSiteList->popup(sBtnSelSite->mapToGlobal(sBtnSelSite->rect().bottomLeft()));
}

void TFVorkey::pmSiteListPopup() {
    // The items of the last opening go, the last one first.
    const QList<QAction*> old = pmSiteList->actions();
    for (auto item = old.rbegin(); item != old.rend(); ++item) {
        pmSiteList->removeAction(*item);
        delete *item;
    }
    // Captions are measured in the font the menu shows them in: the window's, which follows the
    // language.
    pmSiteList->setFont(font());
    const QFontMetrics metrics(pmSiteList->font());
    const WidthMeasure measure = [&metrics](std::string_view bytes) {
        return metrics.horizontalAdvance(ToQString(bytes));
    };
    const int width = std::max(0, this->width() - 20);
    for (int position = 0; position < state_.SiteTable.Count(); ++position) {
        const RecSite& site = state_.SiteTable.At(position);
        auto* item = new QAction(MenuItemText(FitToWidth(site.description(), measure, width)), pmSiteList);
        item->setIcon(siteMenuIcon_);
        item->setToolTip(ToQString(site.url()));
        // The item names its site by table position and address, so that of several sites with one
        // address the one chosen is the one loaded.
        connect(item, &QAction::triggered, this,
                [this, position, url = site.url()] { pmSiteListItemClick(position, url); });
        pmSiteList->addAction(item);
    }
}

void TFVorkey::pmSiteListItemHighlight(QAction* item) {
    TimerMenuHintTimer();
    if (item == nullptr || !pmSiteList->actions().contains(item))
        return;
    // A tool-tip window of its own, below the cursor, sized to the address; the address as it stands,
    // also one that looks like markup.
    auto* hint = new QLabel(this, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
    hint->setObjectName(QStringLiteral("MenuHintWindow"));
    hint->setAttribute(Qt::WA_ShowWithoutActivating);
    hint->setTextFormat(Qt::PlainText);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFont(QToolTip::font());
    hint->setFrameStyle(QFrame::Box | QFrame::Plain);
    hint->setAutoFillBackground(true);
    QPalette colours = hint->palette();
    colours.setColor(QPalette::Window, QColor(250, 250, 233));
    colours.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
    hint->setPalette(colours);
    hint->setText(item->toolTip());
    const QFontMetrics metrics(hint->font());
    const QPoint cursor = QCursor::pos();
    hint->setGeometry(cursor.x(), cursor.y() + 20, metrics.horizontalAdvance(hint->text()) + 30, metrics.height() + 2);
    hint->show();
    MenuHintWindow = hint;
    TimerMenuHint->start();
}

void TFVorkey::TimerMenuHintTimer() {
    TimerMenuHint->stop();
    delete MenuHintWindow;
    MenuHintWindow = nullptr;
}

void TFVorkey::pmSiteListItemClick(int position, const std::string& url) {
    // The table may have changed since the menu opened: the item acts only on the record it showed.
    if (position < 0 || position >= state_.SiteTable.Count() || state_.SiteTable.At(position).url() != url)
        return;
    const RecSite& site = state_.SiteTable.At(position);
    SiteFound = true;
    sitePos_ = position;
    SetSiteCaption(site.description(), 0);
    eUrlHint_ = site.url();
    eUrl->setToolTip(ToQString(eUrlHint_));
    ShowStoredAddress();
    ShowSiteLogin(site.id(), site.pwd());
    SetSiteActions(siteAddWanted_, true);
    // The page is scanned once the chosen site is in the panel, so that Fill, and AutoFill, act for it.
    if (FBrowser)
        FBrowser->ScanBrowser(FBrowser->CurrentBrowser, smDetect);
    if (fillWanted_ && !SiteCanFill(siteId_, sitePwd_))
        SetFillEnabled(false);
}
