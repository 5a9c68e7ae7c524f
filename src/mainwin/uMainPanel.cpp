// The panels of the main window: the address row and the current-site panel with Fill.
#include "uMain.h"

#include "uDataOperation.h"
#include "uSiteButton.h"
#include "uTextFit.h"

#include <QAction>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int DesignWidth = 224; // the panels' width the positions below are given for

QFrame* Line(QWidget* parent, QFrame::Shape shape) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QFrame* FilledRect(QWidget* parent, const QColor& colour) {
    auto* shape = new QFrame(parent);
    shape->setAutoFillBackground(true);
    QPalette palette = shape->palette();
    palette.setColor(QPalette::Window, colour);
    shape->setPalette(palette);
    return shape;
}

QLineEdit* PanelEdit(QWidget* parent, const QColor& colour, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMaxLength(maxLength);
    edit->setTextMargins(0, 0, 0, 0);
    edit->setContentsMargins(0, 0, 0, 0);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, colour);
    edit->setPalette(palette);
    return edit;
}

// Masks with "*" and draws the edit as the style does, so that the password box keeps the grey and
// the missing frame of the ID box; a style sheet would draw it anew, white and framed.
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QFrame* Panel(QWidget* parent, int height) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setFixedHeight(height);
    return panel;
}

} // namespace

void TFVorkey::BuildPanel1() {
    Panel1 = Panel(this, 54);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Label1 = new QLabel(ToQString(DesignText("주소")), Panel1);
    eCurBg = new QLineEdit(Panel1);
    eCurBg->setReadOnly(true);
    eCurBg->setFocusPolicy(Qt::NoFocus);
    eCurURL = new QLineEdit(Panel1);
    eCurURL->setFrame(false);
    eCurURL->setMaxLength(RecSite::UrlSize);
    connect(eCurURL, &QLineEdit::textChanged, this, &TFVorkey::eCurURLChange);
    sbtnGo = new QToolButton(Panel1);
    sbtnGo->setAutoRaise(true);
    sbtnGo->setIcon(QIcon(QStringLiteral(":/vorkey/icons/go.png")));
    sbtnGo->setToolTip(ToQString(DesignText("이동")));
    Bevel1 = Line(Panel1, QFrame::HLine);
    sBtnSelSite = new SiteButton(Panel1);
    sBtnSelSite->setCursor(Qt::PointingHandCursor);
    sBtnSelSite->setText(ToQString(DesignText("사이트 정보를 찾을 수 없습니다")));
    sBtnReload = new QToolButton(Panel1);
    sBtnReload->setAutoRaise(true);
    sBtnReload->setCursor(Qt::PointingHandCursor);
    sBtnReload->setIcon(QIcon(QStringLiteral(":/vorkey/icons/reload.png")));
    sBtnReload->setToolTip(ToQString(DesignText("새로고침(F5)")));
    connect(sBtnReload, &QToolButton::clicked, this, &TFVorkey::sBtnReloadClick);
}

void TFVorkey::BuildPanel2() {
    Panel2 = Panel(this, 64);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    const QColor address(250, 250, 233);
    const QColor grey(230, 230, 230);
    Shape1 = FilledRect(Panel2, address);
    eUrl = PanelEdit(Panel2, address, RecSite::UrlSize);
    eUrl->setCursor(Qt::PointingHandCursor);
    QFont bold = eUrl->font();
    bold.setBold(true);
    eUrl->setFont(bold);
    QPalette blue = eUrl->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    eUrl->setPalette(blue);
    Shape2 = FilledRect(Panel2, grey);
    Bevel3 = Line(Panel2, QFrame::HLine);
    Bevel4 = Line(Panel2, QFrame::HLine);
    Bevel5 = Line(Panel2, QFrame::VLine);
    const QPixmap bullet(QStringLiteral(":/vorkey/icons/bullet.png"));
    Image2 = new QLabel(Panel2);
    Image2->setPixmap(bullet);
    Image3 = new QLabel(Panel2);
    Image3->setPixmap(bullet);
    lbId = new QLabel(ToQString(DesignText("아이디")), Panel2);
    lbPwd = new QLabel(ToQString(DesignText("비밀번호")), Panel2);
    eId = PanelEdit(Panel2, grey, RecSite::IdSize);
    eId->setCursor(Qt::DragCopyCursor);
    ePwd = PanelEdit(Panel2, grey, RecSite::PwdSize);
    ePwd->setCursor(Qt::DragCopyCursor);
    ePwd->setEchoMode(QLineEdit::Password);
    auto* starStyle = new StarPasswordStyle;
    starStyle->setParent(ePwd);
    ePwd->setStyle(starStyle);
    btnFill = new QToolButton(Panel2);
    btnFill->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnFill->setIcon(QIcon(QStringLiteral(":/vorkey/icons/fill.png")));
    btnFill->setText(ToQString(DesignText("채움")));
    btnFill->setEnabled(false);
    connect(btnFill, &QToolButton::clicked, this, &TFVorkey::btnFillClick);
}

void TFVorkey::LayoutPanels() {
    if (Panel1 == nullptr || Panel2 == nullptr)
        return;
    // Positions as designed for a width of 224; what the window has more goes to the stretching
    // controls, and the controls on the right move along.
    const int extra = std::max(0, Panel1->width() - DesignWidth);
    Label1->setGeometry(6, 8, 28, 14);
    eCurBg->setGeometry(34, 4, 163 + extra, 20);
    eCurURL->setGeometry(39, 6, 152 + extra, 16);
    eCurURL->raise();
    sbtnGo->setGeometry(198 + extra, 2, 23, 22);
    Bevel1->setGeometry(2, 25, 220 + extra, 2);
    sBtnSelSite->setGeometry(3, 27, 194 + extra, 24);
    sBtnReload->setGeometry(198 + extra, 28, 23, 23);

    Shape1->setGeometry(2, 2, 221 + extra, 20);
    eUrl->setGeometry(13, 5, 205, 15);
    Shape2->setGeometry(1, 23, 182, 40);
    Bevel3->setGeometry(1, 21, 222 + extra, 2);
    Bevel4->setGeometry(1, 41, 182, 2);
    // The line right of the labels moves right where a label's text needs it, and the ID and password
    // with it, so that no label is cut off.
    const int labelsRight = std::max(74, 24 + std::max(lbId->sizeHint().width(), lbPwd->sizeHint().width()));
    const int fieldLeft = labelsRight + 7;
    Bevel5->setGeometry(labelsRight, 23, 2, 40);
    Image2->setGeometry(9, 25, 9, 17);
    Image3->setGeometry(9, 45, 9, 17);
    lbId->setGeometry(24, 26, labelsRight - 24, 14);
    lbPwd->setGeometry(23, 45, labelsRight - 23, 14);
    eId->setGeometry(fieldLeft, 25, 177 - fieldLeft, 14);
    ePwd->setGeometry(fieldLeft, 45, 177 - fieldLeft, 14);
    btnFill->setGeometry(182 + extra, 23, 41, 40);
}

void TFVorkey::eCurURLChange() {
    UpdateSiteInfo();
}

void TFVorkey::UpdateSiteInfo() {
    const std::string address = FromQString(eCurURL->text());
    const int index = TDataOperation(state_).FindPage(address);
    sitePos_ = index;
    if (index < 0) {
        SiteFound = false;
        eUrlHint_.clear();
        eUrl->clear();
        eUrl->setToolTip(QString());
        ShowSiteLogin({}, {});
        SetSiteCaption(NoSiteCaption(), 2);
        SetSiteActions(true, false);
        SetFillEnabled(false);
    } else {
        const RecSite& site = state_.SiteTable.At(index);
        SiteFound = true;
        eUrlHint_ = site.url();
        eUrl->setToolTip(ToQString(eUrlHint_));
        ShowStoredAddress();
        ShowSiteLogin(site.id(), site.pwd());
        SetSiteCaption(site.description(), 0);
        SiteNoPopup = site.NoPopup != 0;
        SetSiteActions(true, true);
    }
    // Fill needs something to fill; in manual mode a site with an ID or password is enough, in
    // automatic mode the page scan decides.
    SetFillEnabled(FillEnabledAfterLookup(fillWanted_, state_.Config.Automatic, siteId_, sitePwd_));
}

void TFVorkey::ShowSiteLogin(const std::string& id, const std::string& pwd) {
    siteId_ = id;
    sitePwd_ = pwd;
    SetEditText(*eId, ToQString(siteId_));
    SetEditText(*ePwd, ToQString(sitePwd_));
}

void TFVorkey::SetFillEnabled(bool enabled) {
    fillWanted_ = enabled;
    btnFill->setEnabled(fillWanted_ && !locked_);
}

void TFVorkey::SetSiteCaption(const std::string& text, int icon) {
    siteCaptionHint_ = text;
    sBtnSelSite->setToolTip(ToQString(text));
    const QFontMetrics metrics(font());
    const WidthMeasure measure = [&metrics](std::string_view bytes) {
        return metrics.horizontalAdvance(ToQString(bytes));
    };
    const int width = sBtnSelSite->width() - SiteButton::CaptionLeft;
    const std::string fitted = FitToWidth(text, measure, width);
    // A description is shown as it stands: its "&" makes no access key that would take an Alt key from
    // the window's menus.
    QString caption = ToQString(PadToWidth(fitted, measure, width, ' '));
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    sBtnSelSite->setText(caption);
    if (icon >= 0 && icon < static_cast<int>(ImgListIcon.size()))
        sBtnSelSite->setIcon(ImgListIcon[static_cast<std::size_t>(icon)]);
}

void TFVorkey::FormResize() {
    if (sBtnSelSite == nullptr || ImgListIcon.empty())
        return;
    SetSiteCaption(siteCaptionHint_, SiteFound ? 0 : 2);
    ShowStoredAddress();
}

void TFVorkey::ShowStoredAddress() {
    // Measured in the box's own bold font against the room its text has (QLineEdit keeps 2 pixels
    // free on either side), so that the "..." of a shortened address shows.
    const QFontMetrics metrics(eUrl->font());
    const WidthMeasure measure = [&metrics](std::string_view bytes) {
        return metrics.horizontalAdvance(ToQString(bytes));
    };
    const QMargins margins = eUrl->textMargins();
    const int room = eUrl->contentsRect().width() - margins.left() - margins.right() - 4;
    SetEditText(*eUrl, ToQString(FitToWidth(eUrlHint_, measure, room)));
}

void TFVorkey::SetSiteActions(bool add, bool modifyDelete) {
    siteAddWanted_ = add;
    siteModifyDeleteWanted_ = modifyDelete;
    ActionSiteAdd->setEnabled(siteAddWanted_);
    ActionSiteModi->setEnabled(siteModifyDeleteWanted_);
    ActionSiteDel->setEnabled(siteModifyDeleteWanted_);
}
