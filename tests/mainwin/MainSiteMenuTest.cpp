// The site menu: its items, the address of the highlighted one beside the cursor, and choosing a site,
// which loads it into the panel whatever the address box says.
#include "MainWinFixture.h"
#include "uListItem.h"

#include "uTextFit.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <utility>

namespace {

const SiteSpec Mail{"http://mail.example/login", "ann", "s3cret", "Mail"};
const SiteSpec Quiet{"http://quiet.example/login", "bob", "hush", "Quiet", true};
const SiteSpec Blank{"http://blank.example/login", "", "", "Blank"};

MemoryDocumentPtr LoginPage(const std::string& url, const std::string& id = {}, const std::string& pwd = {}) {
    return MakeDocument(url, "Log in",
                        {MakeForm({MakeElement("text", "userid", id), MakeElement("password", "passwd", pwd),
                                   MakeElement("submit", "go", "Log in")})});
}

MemoryDocumentPtr PlainPage(const std::string& url) {
    return MakeDocument(url, "News", {});
}

std::pair<std::string, std::string> Fields(const MemoryDocumentPtr& page) {
    const auto& elements = page->forms.at(0)->elements;
    return {elements.at(0)->value, elements.at(1)->value};
}

class SiteMenu : public MainWinTest {
protected:
    TFVorkey& StartWith(const std::vector<SiteSpec>& sites, const std::function<void(RecConfig&)>& adjust = {}) {
        MakeUser("kim", "pw", sites, adjust, true);
        TFVorkey& w = Start();
        EXPECT_TRUE(state.LoggedIn());
        return w;
    }
    // Opens the menu as a click on the site button does; its items.
    QList<QAction*> OpenMenu(TFVorkey& w) {
        w.sBtnSelSite->click();
        EXPECT_TRUE(w.pmSiteList->isVisible());
        QList<QAction*> items = w.pmSiteList->actions();
        w.pmSiteList->hide();
        return items;
    }
    // An item's caption as the menu shows it, as code-page bytes.
    static std::string Caption(const QAction* item) {
        QString text = item->text();
        text.replace(QStringLiteral("&&"), QStringLiteral("&"));
        return FromQString(text);
    }
    std::string PanelId(const TFVorkey& w) const { return FromQString(w.eId->text()); }
    std::string PanelUrl(const TFVorkey& w) const { return FromQString(w.eUrl->toolTip()); }
    std::string Address(const TFVorkey& w) const { return FromQString(w.eCurURL->text()); }
};

// ---- The items -----------------------------------------------------------------------------------

TEST_F(SiteMenu, ItListsEveryStoredSiteInTableOrderWithCaptionsFittedToTheWindow) {
    const std::string longUrl = "http://long.example/" + std::string(400, 'p');
    const std::vector<SiteSpec> sites{
        {"http://b.example/", "b", "", "Short"},
        {longUrl, "l", "", std::string(200, 'W')},
        {"http://k.example/", "k", "", Cp(std::string(60, 'x').append("가나다라마바사아자차카타파하").c_str())},
        {"HANMAIL.NET", "h", "", "Tom & Jerry"},
        {"http://a.example/", "a", "", ""},
        {"http://b.example/", "b2", "", "Short again"},
    };
    TFVorkey& w = StartWith(sites);
    const QList<QAction*> items = OpenMenu(w);
    ASSERT_EQ(items.size(), static_cast<qsizetype>(sites.size()));

    const QFontMetrics metrics(w.pmSiteList->font());
    const auto widthOf = [&metrics](const std::string& bytes) { return metrics.horizontalAdvance(ToQString(bytes)); };
    const int room = w.width() - 20;
    const QImage normal = w.ImgListIcon[0].pixmap(16, 16).toImage();
    const QImage highlighted = w.ImgListIcon[1].pixmap(16, 16).toImage();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const SiteSpec& site = sites[static_cast<std::size_t>(i)];
        const std::string caption = Caption(items[i]);
        const std::string visible =
            caption.size() >= 3 && caption.ends_with("...") ? caption.substr(0, caption.size() - 3) : caption;
        if (widthOf(site.description) <= room) {
            EXPECT_EQ(caption, site.description) << i << ": a description that fits stays whole";
        } else {
            EXPECT_TRUE(caption.ends_with("...")) << i;
            EXPECT_TRUE(site.description.starts_with(visible)) << i;
            EXPECT_LE(widthOf(visible), room) << i;
            EXPECT_FALSE(CodePage::Current().EndsWithLeadByte(visible)) << i << ": no half of a Korean character";
        }
        EXPECT_EQ(FromQString(items[i]->toolTip()), site.url) << i;
        EXPECT_EQ(items[i]->icon().pixmap(16, 16, QIcon::Normal).toImage(), normal) << i;
        EXPECT_EQ(items[i]->icon().pixmap(16, 16, QIcon::Active).toImage(), highlighted) << i;
    }
    EXPECT_NE(Caption(items[1]), sites[1].description) << "the long description was shortened";
    EXPECT_NE(Caption(items[2]), sites[2].description) << "the long Korean description was shortened";
    EXPECT_EQ(items[3]->text(), QStringLiteral("Tom && Jerry")) << "no access key";

    // Rebuilt at every opening from the table as it is then; the old items are gone.
    QPointer<QAction> old = items[0];
    ClearSiteTable(state);
    std::unique_ptr<RecSite> added = NewSite();
    added->setUrl("http://new.example/");
    added->setDescription("New");
    state.SiteTable.Append(std::move(added));
    const QList<QAction*> again = OpenMenu(w);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(Caption(again[0]), "New");
    EXPECT_TRUE(old.isNull());

    ClearSiteTable(state);
    EXPECT_TRUE(OpenMenu(w).isEmpty());
}

TEST_F(SiteMenu, TheHighlightedItemsFullAddressShowsBesideTheCursorUntilTheTimerEndsIt) {
    const std::string longUrl = "http://long.example/" + std::string(300, 'p');
    TFVorkey& w = StartWith({Mail, {longUrl, "l", "", "Long"}, {"<b>bold</b>", "m", "", "Markup"}});
    QStringList built;
    for (const QAction* item : OpenMenu(w))
        built << item->text();
    ASSERT_EQ(built.size(), 3);
    // Every opening builds the items anew (the earlier ones are gone): the same sites in the same order.
    w.pmSiteList->popup(w.sBtnSelSite->mapToGlobal(QPoint(0, w.sBtnSelSite->height())));
    const QList<QAction*> items = w.pmSiteList->actions();
    ASSERT_EQ(items.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items[i]->text(), built[i]) << i;

    EXPECT_EQ(w.MenuHintWindow, nullptr);
    EXPECT_FALSE(w.TimerMenuHint->isActive());
    items[1]->hover();
    ASSERT_NE(w.MenuHintWindow, nullptr);
    EXPECT_TRUE(w.MenuHintWindow->isVisible());
    EXPECT_EQ(FromQString(w.MenuHintWindow->text()), longUrl);
    EXPECT_GE(w.MenuHintWindow->width(), w.MenuHintWindow->fontMetrics().horizontalAdvance(ToQString(longUrl)))
        << "the whole address shows";
    EXPECT_TRUE(w.TimerMenuHint->isActive());
    EXPECT_EQ(w.TimerMenuHint->interval(), 1000);

    // Another item: its address in a new hint, and the second counted from it.
    QPointer<QLabel> first = w.MenuHintWindow;
    items[0]->hover();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(w.MenuHintWindow, nullptr);
    EXPECT_EQ(FromQString(w.MenuHintWindow->text()), Mail.url);
    EXPECT_TRUE(w.TimerMenuHint->isActive());
    items[2]->hover();
    ASSERT_NE(w.MenuHintWindow, nullptr);
    EXPECT_EQ(w.MenuHintWindow->textFormat(), Qt::PlainText) << "an address is shown as it stands";
    EXPECT_EQ(w.MenuHintWindow->text(), QStringLiteral("<b>bold</b>"));

    QPointer<QLabel> last = w.MenuHintWindow;
    w.TimerMenuHintTimer();
    EXPECT_EQ(w.MenuHintWindow, nullptr);
    EXPECT_TRUE(last.isNull());
    EXPECT_FALSE(w.TimerMenuHint->isActive());
    w.TimerMenuHintTimer(); // once more: nothing left to end
    w.pmSiteList->hide();
}

// ---- Choosing a site ---------------------------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    const char* page; // the page in front; it shows a login form unless `form` is false
    bool form;
    bool autoFill;
    int chosen;     // index into the user's sites {Mail, Quiet, Blank}
    bool fill;      // Fill enabled afterwards
    const char* id; // the page's fields afterwards (they start as "mine" and "typed")
    const char* pwd;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class SiteMenuChoice : public SiteMenu, public ::testing::WithParamInterface<ChoiceCase> {};

// The chosen site is in the panel before the page is scanned: the scan enables Fill for it, and with
// AutoFill on fills its ID and password, not those of the site the panel showed before.
TEST_P(SiteMenuChoice, TheChosenSiteIsLoadedAndThenThePageScannedForIt) {
    const ChoiceCase& c = GetParam();
    const std::vector<SiteSpec> sites{Mail, Quiet, Blank};
    TFVorkey& w = StartWith(sites, [&](RecConfig& config) { config.AutoFill = c.autoFill; });
    MemoryDocumentPtr page = c.form ? LoginPage(c.page, "mine", "typed") : PlainPage(c.page);
    log.browser.CompleteLoad(log.browser.OpenBrowser(page));
    ASSERT_EQ(Address(w), c.page);
    if (c.form && !c.autoFill)
        ASSERT_EQ(Fields(page), std::make_pair(std::string("mine"), std::string("typed")));
    // What the user typed is back, so that a fill of the chosen site shows.
    if (c.form) {
        page->forms.at(0)->elements.at(0)->value = "mine";
        page->forms.at(0)->elements.at(1)->value = "typed";
    }
    w.show();

    const QList<QAction*> items = OpenMenu(w);
    ASSERT_EQ(items.size(), 3);
    items[c.chosen]->trigger();

    const SiteSpec& site = sites[static_cast<std::size_t>(c.chosen)];
    EXPECT_TRUE(w.SiteFound);
    EXPECT_EQ(PanelUrl(w), site.url);
    EXPECT_EQ(PanelId(w), site.id);
    EXPECT_EQ(FromQString(w.sBtnSelSite->toolTip()), site.description);
    EXPECT_EQ(w.sBtnSelSite->icon().cacheKey(), w.ImgListIcon[0].cacheKey());
    EXPECT_TRUE(w.SiteModifyDeleteWanted());
    EXPECT_TRUE(w.ActionSiteDel->isEnabled());
    EXPECT_EQ(Address(w), c.page) << "the address box keeps its text";
    EXPECT_EQ(w.btnFill->isEnabled(), c.fill);
    if (c.form) {
        EXPECT_EQ(Fields(page), std::make_pair(std::string(c.id), std::string(c.pwd)));
    }
    EXPECT_TRUE(messages.shown.empty());

    // The next change of the address replaces the chosen site by the one looked up.
    w.eCurURL->setText(QStringLiteral("http://nowhere.example/"));
    EXPECT_FALSE(w.SiteFound);
    EXPECT_EQ(PanelId(w), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SiteMenuChoice,
    ::testing::Values(ChoiceCase{"OnAnUnknownLoginPageFillIsReady", "http://other.example/login", true, false, 0, true,
                                 "mine", "typed"},
                      ChoiceCase{"OnAnotherStoredSitesPageFillIsReady", "http://quiet.example/login", true, false, 0,
                                 true, "mine", "typed"},
                      ChoiceCase{"AutoFillFillsTheChosenSiteNotTheShownOne", "http://quiet.example/login", true, true,
                                 0, false, "ann", "s3cret"},
                      ChoiceCase{"AutoFillFillsTheChosenSiteWhereNoneWasShown", "http://other.example/login", true,
                                 true, 1, false, "bob", "hush"},
                      ChoiceCase{"WithoutALoginFormFillStaysDisabled", "http://news.example/", false, false, 0, false,
                                 "", ""},
                      ChoiceCase{"ASiteWithNeitherIdNorPasswordIsNeverFilled", "http://other.example/login", true, true,
                                 2, false, "mine", "typed"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// A description is shown as it stands, in the menu and on the site button: its "&" takes no Alt key.
TEST_F(SiteMenu, AnAmpersandInADescriptionIsShownAndTakesNoKey) {
    TFVorkey& w = StartWith({{"http://a.example/", "a", "", "&File & more"}});
    const QList<QAction*> items = OpenMenu(w);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&&File && more"));
    EXPECT_TRUE(items[0]->shortcut().isEmpty());
    items[0]->trigger();
    EXPECT_TRUE(w.sBtnSelSite->text().startsWith(QStringLiteral("&&File && more")));
    EXPECT_TRUE(w.sBtnSelSite->shortcut().isEmpty()) << "Alt+F stays the File menu's";
}

// Two sites with one address (imports do not check, and loading makes one domain key of several host
// addresses): each item loads its own, and an item whose record moved since the menu opened does
// nothing.
TEST_F(SiteMenu, OfTwoSitesWithOneAddressEachItemLoadsItsOwn) {
    const SiteSpec first{"SHARED.EXAMPLE", "first", "one", "First account"};
    const SiteSpec second{"SHARED.EXAMPLE", "second", "two", "Second account"};
    TFVorkey& w = StartWith({first, Mail, second});
    w.eCurURL->setText(QStringLiteral("http://nowhere.example/"));
    const QList<QAction*> items = OpenMenu(w);
    ASSERT_EQ(items.size(), 3);

    items[2]->trigger();
    EXPECT_EQ(PanelId(w), "second");
    EXPECT_EQ(FromQString(w.sBtnSelSite->toolTip()), "Second account");
    items[0]->trigger();
    EXPECT_EQ(PanelId(w), "first");
    items[2]->trigger();
    EXPECT_EQ(PanelId(w), "second");

    // A site is added in front while the menu is open: the item's position now holds another record.
    std::unique_ptr<RecSite> front = NewSite();
    front->setUrl("http://front.example/");
    front->setId("front");
    state.SiteTable.Insert(0, std::move(front));
    items[0]->trigger(); // position 0 is no longer "SHARED.EXAMPLE"
    items[1]->trigger(); // position 1 is no longer Mail
    EXPECT_EQ(PanelId(w), "second");
    EXPECT_EQ(FromQString(w.sBtnSelSite->toolTip()), "Second account");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SiteMenu, ModifyChangesTheSiteChosenAmongSitesWithOneAddress) {
    const SiteSpec first{"SHARED.EXAMPLE", "first", "one", "First account"};
    const SiteSpec second{"SHARED.EXAMPLE", "second", "two", "Second account"};
    TFVorkey& w = StartWith({first, second});
    w.eCurURL->setText(QStringLiteral("http://nowhere.example/"));
    OpenMenu(w)[1]->trigger();
    ASSERT_EQ(PanelId(w), "second");

    log.answers.push_back([](QDialog& dialog) {
        auto& editor = dynamic_cast<TFListItem&>(dialog);
        editor.show();
        editor.ePwd->setText(QStringLiteral("changed"));
        editor.btnOkayClick();
        return editor.result();
    });
    w.ActionSiteModi->trigger();
    EXPECT_EQ(state.SiteTable.At(0).pwd(), "one");
    EXPECT_EQ(state.SiteTable.At(1).pwd(), "changed");
}

} // namespace
