// The lock dialog's own parts: its banner picture or the name panel in its place, its texts and its
// default button. The password check it shares with the password prompt is in PasswordTest.cpp.
#include "LockTestEnv.h"

#include "uLock.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

// A valid 2 x 1 GIF picture.
const std::string TinyGif("GIF89a\x02\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                          "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b",
                          35);

// Sends a left press and then a left release at (10, 10) straight to ADBar, with the global
// position mapped from that point. sendEvent delivers them synchronously, so a test can check the
// click's effect as soon as this returns, even when the dialog was never shown.
void ClickBanner(TfLock& dialog) {
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, dialog.ADBar->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, dialog.ADBar->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.ADBar, &press);
    QApplication::sendEvent(dialog.ADBar, &release);
}

// The banner as the lock dialog sees it: the picture file it names and the clicks it was told of.
class FakeBanner : public BannerLink {
public:
    explicit FakeBanner(std::string file) : picture(std::move(file)) {}
    std::string BannerPicture() const override { return picture; }
    // Each click the dialog passes on adds one, so tests can assert an exact count, including zero
    // when no picture was shown.
    void BannerClick() override { ++clicks; }
    std::string picture;
    int clicks = 0;
};

} // namespace

using LockTest = LockTestEnv;

TEST_F(LockTest, ShowsTheBannerPictureOfTheProgramHome) {
    WriteFile(home_ / "bar1.gif", TinyGif);
    // Confirms that QPixmap itself reads the test picture, so a failure further down points at the
    // dialog and not at the test data.
    ASSERT_FALSE(QPixmap(QString::fromStdString((home_ / "bar1.gif").string())).isNull()) << "test picture";
    FakeBanner banner((home_ / "bar1.gif").string());
    TfLock dialog(state_, &banner);
    EXPECT_TRUE(dialog.BannerShown());
    EXPECT_EQ(dialog.ADBar->pixmap().size(), QSize(2, 1));
    EXPECT_TRUE(dialog.ADBar->text().isEmpty());
    EXPECT_EQ(dialog.ADBar->cursor().shape(), Qt::PointingHandCursor);
    // This is the same rectangle the name panel gets when there is no picture, so the picture
    // takes the panel's place without moving it.
    EXPECT_EQ(dialog.ADBar->geometry(), QRect(9, 160, 200, 50));

    ClickBanner(dialog);
    EXPECT_EQ(banner.clicks, 1);
}

TEST_F(LockTest, WithoutAReadablePictureShowsTheNamePanelAndStillOpens) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const auto picture = home_ / "bar1.gif";
    const std::vector<Case> cases = {
        {"missing", [] {}},
        {"empty file", [&] { WriteFile(picture, ""); }},
        {"not a picture", [&] { WriteFile(picture, "GIF89a but nothing after it"); }},
        {"cut short", [&] { WriteFile(picture, TinyGif.substr(0, 12)); }},
        {"a folder", [&] { std::filesystem::create_directory(picture); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The error_code form does not throw for a path that is missing, and remove_all also
        // deletes the folder left by the "a folder" case, so each case starts from nothing.
        std::filesystem::remove_all(picture, ec);
        c.prepare();

        FakeBanner banner(picture.string());
        TfLock dialog(state_, &banner);
        EXPECT_FALSE(dialog.BannerShown());
        EXPECT_TRUE(dialog.ADBar->pixmap().isNull());
        // Instead of a picture, the label carries the program's name as text.
        EXPECT_EQ(dialog.ADBar->text(), QStringLiteral("Vorkey"));
        EXPECT_EQ(dialog.ADBar->geometry(), QRect(9, 160, 200, 50));
        ClickBanner(dialog);
        EXPECT_EQ(banner.clicks, 0) << "no banner, no banner click";

        // The lambda runs inside the modal loop; typing the master password and pressing OK must
        // accept, which shows the dialog still unlocks without a banner.
        const int result = ExecWith(dialog, [&] {
            EXPECT_TRUE(dialog.isVisible());
            // This is the same text the fixture stores as the user's password through Cp, so the
            // check matches.
            dialog.ePwd->setText(Q("Ab 비밀1"));
            dialog.btnOkay->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
    }
}

TEST_F(LockTest, BannerClickWithoutBannerClientDoesNothing) {
    WriteFile(home_ / "bar1.gif", TinyGif);
    // A banner that names a picture but runs no client behind it: the click neither closes the lock
    // nor says anything.
    class NoClient : public BannerLink {
    public:
        explicit NoClient(std::string file) : picture_(std::move(file)) {}
        std::string BannerPicture() const override { return picture_; }
        void BannerClick() override {}

    private:
        std::string picture_;
    } banner((home_ / "bar1.gif").string());
    TfLock dialog(state_, &banner);
    ASSERT_TRUE(dialog.BannerShown());
    bool openAfterClick = false;
    // The click is followed by processEvents, so that any reaction the click queued has run before
    // visibility is read; reject then ends exec, which ExecWith would otherwise report as a
    // failure.
    ExecWith(dialog, [&] {
        ClickBanner(dialog);
        QApplication::processEvents();
        openAfterClick = dialog.isVisible();
        dialog.reject();
    });
    EXPECT_TRUE(openAfterClick);
    // No message went through the recorder, so the click showed no box.
    EXPECT_TRUE(recorder_.shown.empty());
}

TEST_F(LockTest, DesignTextsWithoutLanguageFile) {
    TfLock dialog(state_);
    EXPECT_EQ(dialog.windowTitle(), Q("잠금기능이 설정되었습니다."));
    EXPECT_EQ(dialog.Label1->text(), Q("잠금상태를 해제하시려면 비밀번호를"));
    EXPECT_EQ(dialog.Label2->text(), Q("입력하셔야 합니다"));
    EXPECT_EQ(dialog.Label3->text(), Q("'취소' 버튼을 누르시면 프로그램이"));
    EXPECT_EQ(dialog.Label4->text(), Q("종료됩니다."));
    EXPECT_EQ(dialog.btnOkay->text(), Q("확인"));
    EXPECT_EQ(dialog.btnCancel->text(), Q("취소"));
    EXPECT_EQ(dialog.size(), QSize(217, 215));
    // Being the default button lets Enter in the password field submit it.
    EXPECT_TRUE(dialog.btnOkay->isDefault());
}

TEST_F(LockTest, LanguageTextsApplied) {
    // The language file holds code-page bytes, so the Hangul line is converted with Cp and checked
    // decoded back below.
    WriteLanguage("[fLock]\n"
                  "Title=Vorkey is locked.\n"
                  "Label1=To unlock Vorkey, please enter\n"
                  "Label2=your password.\n"
                  "Label3=Pressing 'Cancel' closes\n"
                  "Label4=" + Cp("프로그램을 끝냅니다.") + "\n"
                  "ePwd=\n"
                  "btnOkay=OK\n"
                  "btnCancel=Cancel\n"
                  "[fLock~]\n"
                  "msgErrorWrongPwd=The password is wrong.|Try again.\n");
    TfLock dialog(state_);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vorkey is locked."));
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("To unlock Vorkey, please enter"));
    // The label is widened to fit the longer translated text rather than cutting it off.
    EXPECT_GE(dialog.Label1->width(), dialog.Label1->sizeHint().width()) << "the label fits its new text";
    EXPECT_EQ(dialog.Label2->text(), QStringLiteral("your password."));
    EXPECT_EQ(dialog.Label3->text(), QStringLiteral("Pressing 'Cancel' closes"));
    EXPECT_EQ(dialog.Label4->text(), Q("프로그램을 끝냅니다."));
    EXPECT_EQ(dialog.btnOkay->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.ADBar->text(), QStringLiteral("Vorkey")) << "the name panel keeps the program's name";

    // Showing the dialog as the active window lets the focus move that follows a wrong password
    // take effect at once.
    ShowActive(dialog);
    dialog.ePwd->setText(QStringLiteral("nope"));
    // The handler is called directly instead of running exec; the wrong password produces exactly
    // one message through the recorder.
    dialog.btnOkayClick();
    ASSERT_EQ(recorder_.shown.size(), 1u);
    // The '|' in msgErrorWrongPwd becomes CR LF in the shown message.
    EXPECT_EQ(recorder_.shown[0].text, "The password is wrong.\r\nTry again.");
}
