/*
 * Shows the lock dialog: OK accepts it only when the entry matches the logged-in user's password,
 * Cancel rejects it, and Escape is swallowed. Widgets sit at fixed positions in a fixed-size
 * client area and are registered with FormTexts before FormCreate applies the language. The bottom
 * strip shows the banner picture, or a plain panel with the program name when there is none. A
 * left click released inside the strip reaches the banner link only while a picture is shown.
 */
#include "uLock.h"

#include "uCaption.h"
#include "uPasswordEntry.h"

#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int ClientWidth = 217;
constexpr int ClientHeight = 215;
constexpr int HangeulCharset = 129;

// The design-time texts are written here in UTF-8; they are what a Korean language file would give.
QString Design(const char* utf8) { return QString::fromUtf8(utf8); }

QLabel* NewLabel(const char* utf8, int x, int y, QWidget* parent) {
    auto* label = new QLabel(Design(utf8), parent);
    label->move(x, y);
    return label;
}

} // namespace

TfLock::TfLock(LoginState& state, BannerLink* banner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state), banner_(banner), texts_(this, "fLock") {
    setWindowTitle(Design("잠금기능이 설정되었습니다."));
    setFont(QFont(Design("굴림"), 9));
    texts_.SetFontCharset(HangeulCharset);
    setFixedSize(ClientWidth, ClientHeight);

    Label1 = NewLabel("잠금상태를 해제하시려면 비밀번호를", 8, 10, this);
    Label2 = NewLabel("입력하셔야 합니다", 8, 32, this);
    Label3 = NewLabel("'취소' 버튼을 누르시면 프로그램이", 8, 54, this);
    Label4 = NewLabel("종료됩니다.", 8, 76, this);

    ePwd = new QLineEdit(this);
    ePwd->setGeometry(6, 100, 206, 20);
    SetupPasswordEdit(*ePwd);

    btnOkay = new QPushButton(Design("확인"), this);
    btnOkay->setGeometry(54, 125, 75, 25);
    btnOkay->setDefault(true); // Enter anywhere in the dialog

    btnCancel = new QPushButton(Design("취소"), this);
    btnCancel->setGeometry(134, 125, 75, 25);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(1, 155, 216, 2);

    ADBar = new QLabel(this);
    ADBar->setGeometry(9, 160, 200, 50);
    // A label has no clicked signal, so its mouse releases are caught in eventFilter.
    ADBar->installEventFilter(this);

    // Tab goes from the password to OK to Cancel; the password entry has the focus when the dialog
    // opens.
    setTabOrder(ePwd, btnOkay);
    setTabOrder(btnOkay, btnCancel);
    ePwd->setFocus();

    connect(btnOkay, &QPushButton::clicked, this, &TfLock::btnOkayClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    texts_.Add("Label1", "TLabel", Label1);
    texts_.Add("Label2", "TLabel", Label2);
    texts_.Add("Label3", "TLabel", Label3);
    texts_.Add("Label4", "TLabel", Label4);
    texts_.Add("ePwd", "TEdit", ePwd);
    texts_.Add("btnOkay", "TButton", btnOkay);
    texts_.Add("btnCancel", "TButton", btnCancel);
    texts_.Add("Bevel1", "TBevel", Bevel1);
    texts_.Add("ADBar", "TImage", ADBar);
    FormCreate();
}

void TfLock::FormCreate() {
    ApplyLanguage(texts_);
    // Labels are resized after the language is applied, so each one fits its translated text.
    for (QLabel* label : {Label1, Label2, Label3, Label4})
        label->adjustSize();
    LoadBanner();
}

void TfLock::LoadBanner() {
    // With no banner link the path stays empty and the plain panel is shown.
    const std::string path = banner_ != nullptr ? banner_->BannerPicture() : std::string();
    QPixmap picture;
    // The picture counts as shown only when a path was given and it loads; a failed load falls
    // back to the panel.
    bannerShown_ =
        !path.empty() && picture.load(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
    if (bannerShown_) {
        // Shown at its own size from the top left corner, cut off where it is larger than the place.
        ADBar->setFrameStyle(QFrame::NoFrame);
        ADBar->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        ADBar->setPixmap(picture);
        ADBar->setCursor(Qt::PointingHandCursor);
        return;
    }
    // No picture to show: a plain panel with the program's name keeps the place.
    ADBar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ADBar->setAlignment(Qt::AlignCenter);
    QFont nameFont = ADBar->font();
    nameFont.setBold(true);
    ADBar->setFont(nameFont);
    ADBar->setText(QStringLiteral("Vorkey"));
    ADBar->unsetCursor();
}

void TfLock::btnOkayClick() {
    // Any answer other than Right leaves the dialog open.
    if (CheckPasswordEntry(*ePwd, state_.UserInfo.Pwd, texts_.Name()) == PasswordEntry::Right)
        accept();
}

void TfLock::ADBarClick() {
    // Clicks on the plain panel do nothing.
    if (bannerShown_)
        OnBannerClick();
}

void TfLock::OnBannerClick() {
    if (banner_ != nullptr)
        banner_->BannerClick();
}

void TfLock::keyPressEvent(QKeyEvent* event) {
    // QDialog takes Escape as Cancel, which here would end the program.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfLock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ADBar && event->type() == QEvent::MouseButtonRelease) {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        // The release must fall inside the label, so a press dragged out and released elsewhere is
        // not a click.
        if (mouse.button() == Qt::LeftButton && ADBar->rect().contains(mouse.position().toPoint()))
            ADBarClick();
    }
    // The event is passed on either way, so the label still handles it as usual.
    return QDialog::eventFilter(watched, event);
}
