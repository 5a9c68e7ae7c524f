// The address box, Go, Reload, opening the stored site, and the one opener of every page the window
// opens: only absolute http and https URLs, handed on as URLs.
#include "MainWinFixture.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

const SiteSpec Mail{"http://mail.example/login", "ann", "s3cret", "Mail"};

class Navigate : public MainWinTest {
protected:
    void SetUp() override {
        MainWinTest::SetUp();
        // The shipped texts, so that a refusal shows the address it refused.
        LoginState s;
        s.LanguageIniName = "English.ini";
        ASSERT_TRUE(TConfig(s).WriteLanguageIni());
    }
    TFVorkey& StartKim(const std::vector<SiteSpec>& sites = {Mail},
                       const std::function<void(RecConfig&)>& adjust = {}) {
        MakeUser("kim", "pw", sites, adjust, true);
        TFVorkey& w = Start();
        EXPECT_TRUE(state.LoggedIn());
        return w;
    }
    std::string Address(const TFVorkey& w) const { return FromQString(w.eCurURL->text()); }
};

// What the opener makes of an address (code-page bytes): the URL handed on, or a refusal, or nothing.
struct OpenCase {
    std::string address;
    const char* opened; // nullptr: refused with a message
};

TEST_F(Navigate, TheOpenerTakesOnlyWhatMakesAnAbsoluteHttpOrHttpsUrl) {
    TFVorkey& w = StartKim();
    const OpenCase cases[] = {
        {"http://mail.example/login", "http://mail.example/login"},
        {"HTTPS://Mail.Example/a b?q=1#top", "https://mail.example/a%20b?q=1#top"},
        {"mail.example/login", "http://mail.example/login"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {"  http://a.example/  ", "http://a.example/"},
        {"http://a.example/" + Cp("한글"), "http://a.example/%ED%95%9C%EA%B8%80"},
        {"http://" + Cp("한국") + ".kr/", "http://xn--3e0b707e.kr/"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"http://10.0.0.1/", "http://10.0.0.1/"},
        // Refused: what a browser's command line would read as an option, other schemes, no host.
        {"--gpu-launcher=xcalc", nullptr},
        {"-h", nullptr},
        {"javascript:alert(1)", nullptr},
        {"JavaScript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://a.example/", nullptr},
        {"chrome://settings", nullptr},
        {"data:text/html,x", nullptr},
        {"about:blank", nullptr},
        {"mailto:ann@mail.example", nullptr},
        {"http:mail.example", nullptr},
        {"http://", nullptr},
        {"http:///path", nullptr},
        {"http://-x.example/", nullptr},
        {"http://a b.example/", nullptr},
        {"http://a.example/\n--x", nullptr},
        {"http://a.example/\xA2\xE8", nullptr}, // bytes code page 949 does not define
    };
    for (const OpenCase& c : cases) {
        log.browsed.clear();
        messages.shown.clear();
        w.OpenPage(c.address);
        if (c.opened != nullptr) {
            EXPECT_EQ(log.browsed, std::vector<std::string>{c.opened}) << c.address;
            EXPECT_TRUE(messages.shown.empty()) << c.address;
        } else {
            EXPECT_TRUE(log.browsed.empty()) << c.address;
            ASSERT_EQ(messages.shown.size(), 1u) << c.address;
            EXPECT_EQ(messages.shown[0].key, "msgErrorBadUrl");
            EXPECT_EQ(messages.shown[0].flags, MbIconError);
            EXPECT_NE(messages.shown[0].text.find(c.address), std::string::npos) << messages.shown[0].text;
        }
    }
    // A blank address opens nothing and says nothing.
    for (const char* blank : {"", "   "}) {
        log.browsed.clear();
        messages.shown.clear();
        w.OpenPage(blank);
        EXPECT_TRUE(log.browsed.empty()) << '"' << blank << '"';
        EXPECT_TRUE(messages.shown.empty()) << '"' << blank << '"';
    }
}

TEST_F(Navigate, GoAndEnterOpenTheAddressBoxAndF5ReloadsTheFrontPage) {
    MemoryBrowserPtr front = log.browser.AddBrowser(MakeDocument("http://news.example/today", "News", {}));
    TFVorkey& w = StartKim({Mail}, [](RecConfig& c) { c.Automatic = false; });
    w.activateWindow();
    QCoreApplication::processEvents();

    w.eCurURL->setText(QStringLiteral("mail.example/login"));
    ASSERT_TRUE(w.SiteFound == false);
    w.sbtnGo->click();
    w.eCurURL->setFocus();
    QTest::keyClick(w.eCurURL, Qt::Key_Return);
    EXPECT_EQ(log.browsed, (std::vector<std::string>{"http://mail.example/login", "http://mail.example/login"}));
    // The address box keeps its text, and an empty box opens nothing.
    EXPECT_EQ(Address(w), "mail.example/login");
    w.eCurURL->clear();
    QTest::keyClick(w.eCurURL, Qt::Key_Return);
    EXPECT_EQ(log.browsed.size(), 2u);
    EXPECT_TRUE(messages.shown.empty());

    // The frame around the box hands it the focus.
    w.sbtnGo->setFocus();
    w.eCurBg->setFocus();
    EXPECT_TRUE(w.eCurURL->hasFocus());

    // Manual mode: F5 takes the front browser's address, and the panel follows it.
    w.eCurURL->setText(QString::fromStdString(Mail.url));
    ASSERT_TRUE(w.SiteFound);
    QTest::keyClick(w.eCurURL, Qt::Key_F5);
    EXPECT_EQ(Address(w), "http://news.example/today");
    EXPECT_EQ(w.FBrowser->CurrentBrowser, BrowserPtr(front));
    EXPECT_FALSE(w.SiteFound);
}

struct StoredCase {
    const char* label;
    std::string stored;
    const char* opened; // nullptr: refused
};

// A click on the stored address of the panel opens it; a domain key, or any other stored address
// without "http", gets "www." in front unless it has it already.
TEST_F(Navigate, AClickOnTheStoredAddressOpensTheStoredSite) {
    const StoredCase cases[] = {
        {"full address", "http://mail.example/login", "http://mail.example/login"},
        {"https", "https://bank.example/", "https://bank.example/"},
        {"domain key", "HANMAIL.NET", "http://www.hanmail.net"},
        {"typed with www", "www.daum.net", "http://www.daum.net"},
        {"domain key with WWW", "WWW.NAVER.COM", "http://www.naver.com"},
        {"host and path without http", "shop.example/cart", "http://www.shop.example/cart"},
        {"an option", "--gpu-launcher=xcalc", nullptr},
        {"another scheme", "javascript:alert(1)", nullptr},
        {"a local file", "file:///etc/passwd", nullptr},
    };
    std::vector<SiteSpec> sites;
    for (const StoredCase& c : cases)
        sites.push_back({c.stored, "id", "pw", c.label});
    TFVorkey& w = StartKim(sites);
    w.show();

    // No site in the panel: nothing.
    w.eCurURL->setText(QStringLiteral("http://nowhere.example/"));
    QTest::mouseClick(w.eUrl, Qt::LeftButton);
    EXPECT_TRUE(log.browsed.empty());
    EXPECT_TRUE(messages.shown.empty());

    for (const StoredCase& c : cases) {
        log.browsed.clear();
        messages.shown.clear();
        w.eCurURL->setText(ToQString(c.stored));
        ASSERT_TRUE(w.SiteFound) << c.label;
        ASSERT_EQ(FromQString(w.sBtnSelSite->toolTip()), c.label);
        QTest::mouseClick(w.eUrl, Qt::LeftButton);
        if (c.opened != nullptr) {
            EXPECT_EQ(log.browsed, std::vector<std::string>{c.opened}) << c.label;
            EXPECT_TRUE(messages.shown.empty()) << c.label;
        } else {
            EXPECT_TRUE(log.browsed.empty()) << c.label;
            EXPECT_EQ(MessageKeys(), std::vector<std::string>{"msgErrorBadUrl"}) << c.label;
            EXPECT_NE(messages.shown[0].text.find("\r\n" + c.stored + "\r\n"), std::string::npos)
                << "the message names the stored address: " << messages.shown[0].text;
        }
    }
}

// Receives what the desktop's URL handler is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

// Without a connected browser the program's own opener hands a page to the desktop's URL handler as a
// URL; a URL that is neither a web page nor a local file goes nowhere.
TEST_F(Navigate, WithoutAConnectedBrowserPagesGoToTheDesktopsUrlHandler) {
    const std::optional<std::string> saved = Saved(BrowserModelVariable);
    Restore(BrowserModelVariable, std::string(VORKEY_MAINWIN_TEST_DATA) + "/demo_browser.json");
    UrlCatcher catcher;
    const char* schemes[] = {"http", "https", "file", "javascript", "ftp"};
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    {
        MainSeams seams;
        EXPECT_EQ(seams.BrowserConnections(), -1);
        const QUrl help = QUrl::fromLocalFile(QStringLiteral("/tmp/vorkey_help.html"));
        for (const QUrl& page :
             {QUrl(QStringLiteral("http://mail.example/login")), QUrl(QStringLiteral("https://bank.example/")), help,
              QUrl(QStringLiteral("javascript:alert(1)")), QUrl(QStringLiteral("ftp://a.example/")),
              QUrl(QStringLiteral("http:///nohost"))})
            seams.OpenPage(page);
        EXPECT_EQ(catcher.opened, (std::vector<QUrl>{QUrl(QStringLiteral("http://mail.example/login")),
                                                     QUrl(QStringLiteral("https://bank.example/")), help}));
    }
    for (const char* scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    Restore(BrowserModelVariable, saved);
}

} // namespace

#include "MainNavigateTest.moc"
