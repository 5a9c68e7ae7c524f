// Form texts and fonts from the language file.
#include "TextsFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// A form with one component of each kind of the table, plus components whose kind is not in it.
struct TestForm {
    // The dialog is declared first, so it is built before texts, which binds it under section
    // FTest. The dialog owns each widget and action below through its parent; tsFirst is owned by
    // pcPages once addTab runs; odOpen is a plain member.
    QDialog dialog;
    FormTexts texts{&dialog, "FTest"};
    QLabel* lbName = new QLabel("label", &dialog);
    QCheckBox* cbCheck = new QCheckBox("check", &dialog);
    QRadioButton* rbRadio = new QRadioButton("radio", &dialog);
    QGroupBox* gbGroup = new QGroupBox("group", &dialog);
    QLineEdit* eEdit = new QLineEdit("edit", &dialog);
    QMenu* mnFile = new QMenu("file", &dialog);
    // This entry is an action inside the menu, so a TMenuItem can be either a QMenu or a QAction.
    QAction* mnExit = mnFile->addAction("exit");
    QPushButton* btnOk = new QPushButton("ok", &dialog);
    QPushButton* btnCancel = new QPushButton("cancel", &dialog);
    // Panel and static-text kinds are shown with QLabel here. The kind string given to Add, not
    // the Qt class, decides how a component is handled.
    QLabel* pnPanel = new QLabel("panel", &dialog);
    QLabel* stStatic = new QLabel("static", &dialog);
    QPushButton* bbBit = new QPushButton("bit", &dialog);
    QTabWidget* pcPages = new QTabWidget(&dialog);
    // Created without a parent; addTab in the constructor makes the tab widget its parent.
    QWidget* tsFirst = new QWidget;
    // Both are declared as TListView. One is a tree with three header columns and the other is a
    // table with two, so both header forms are covered.
    QTreeWidget* lvTree = new QTreeWidget(&dialog);
    QTableWidget* lvTable = new QTableWidget(0, 2, &dialog);
    QToolButton* sBtnAdd = new QToolButton(&dialog);
    QComboBox* cbCombo = new QComboBox(&dialog);
    // The radio group is a group box holding two radio buttons. The first button is expected to
    // take key ~1 and the second ~2.
    QGroupBox* rgMode = new QGroupBox("mode", &dialog);
    QRadioButton* rgModeA = new QRadioButton("mode a", rgMode);
    QRadioButton* rgModeB = new QRadioButton("mode b", rgMode);
    // Not a widget: it holds a title and a filter string, which the file replaces through the
    // odOpen~Title and odOpen~Filter keys.
    OpenDialogTexts odOpen{"open", "All|*.*"};
    // Kinds outside the table: a subclass of TLabel, a tool-bar button, a spin edit, an action, and a
    // kind that differs from TLabel only in case.
    QLabel* lbSub = new QLabel("sub", &dialog);
    QToolButton* tbTool = new QToolButton(&dialog);
    QSpinBox* seSpin = new QSpinBox(&dialog);
    QAction* ActionGo = new QAction("go", &dialog);
    // Kind "tlabel" differs from "TLabel" only in case, and the test expects it to be passed over.
    QLabel* lbLower = new QLabel("lower", &dialog);
    // Registered with an empty name, so no key in the file can name it.
    QLabel* lbNameless = new QLabel("nameless", &dialog);

    TestForm() {
        // Design-time texts that the assertions compare against. Each one differs from the file's
        // value, so the result shows whether it was replaced.
        dialog.setWindowTitle("design title");
        pcPages->addTab(tsFirst, "first");
        // Three columns face four lvTree keys in the file; the test expects the fourth key to add
        // no column.
        lvTree->setHeaderLabels({"c1", "c2", "c3"});
        lvTable->setHorizontalHeaderLabels({"t1", "t2"});
        sBtnAdd->setText("add");
        // A speed button's tooltip is expected to follow its new caption, so this old hint must be
        // gone after applying.
        sBtnAdd->setToolTip("old hint");
        // Two items face three cbCombo keys; the third key must not add an item.
        cbCombo->addItems({"i1", "i2"});
        tbTool->setText("tool");
        // seSpin has a ~hint key in the file but a kind outside the table, so this tooltip must
        // survive.
        seSpin->setToolTip("spin hint");

        // Add records each component under its name and kind; ApplyLanguage later looks up the key
        // of that name in section FTest.
        texts.Add("lbName", "TLabel", lbName);
        texts.Add("cbCheck", "TCheckBox", cbCheck);
        texts.Add("rbRadio", "TRadioButton", rbRadio);
        texts.Add("gbGroup", "TGroupBox", gbGroup);
        texts.Add("eEdit", "TEdit", eEdit);
        texts.Add("mnFile", "TMenuItem", mnFile);
        texts.Add("mnExit", "TMenuItem", mnExit);
        texts.Add("btnOk", "TButton", btnOk);
        texts.Add("btnCancel", "TButton", btnCancel);
        texts.Add("pnPanel", "TPanel", pnPanel);
        texts.Add("stStatic", "TStaticText", stStatic);
        texts.Add("bbBit", "TBitBtn", bbBit);
        texts.Add("pcPages", "TPageControl", pcPages);
        texts.Add("tsFirst", "TTabSheet", tsFirst);
        texts.Add("lvTree", "TListView", lvTree);
        texts.Add("lvTable", "TListView", lvTable);
        texts.Add("sBtnAdd", "TSpeedButton", sBtnAdd);
        texts.Add("cbCombo", "TComboBox", cbCombo);
        texts.Add("rgMode", "TRadioGroup", rgMode);
        texts.Add("odOpen", "TOpenDialog", &odOpen);
        texts.Add("lbSub", "TSubLabel", lbSub);
        texts.Add("tbTool", "TToolButton", tbTool);
        texts.Add("seSpin", "TSpinEdit", seSpin);
        texts.Add("ActionGo", "TAction", ActionGo);
        texts.Add("lbLower", "tlabel", lbLower);
        texts.Add("", "TLabel", lbNameless);
    }
};

// Title goes to the form and plain name keys to captions. name~N sets the N-th column, item or
// group button, counting from 1, and name~Title, name~Filter and name~hint set those texts.
// btnCancel has no key on purpose.
const char* const FullFile = "[FTest]\n"
                             "Title=New title\n"
                             "lbName=Name:\n"
                             "cbCheck=Checked\n"
                             "rbRadio=Radio\n"
                             "gbGroup=Group\n"
                             "eEdit=Edited\n"
                             "mnFile=&File\n"
                             "mnExit=E&xit\n"
                             "btnOk=OK\n"
                             "pnPanel=Panel\n"
                             "stStatic=Static\n"
                             "bbBit=Bit\n"
                             "pcPages=Pages\n"
                             "tsFirst=First page\n"
                             "lvTree~1=Site\n"
                             "lvTree~2=ID\n"
                             "lvTree~3=Description\n"
                             "lvTree~4=Fourth\n"
                             "lvTable~2=Second\n"
                             "sBtnAdd=Add\n"
                             "cbCombo~1=One\n"
                             "cbCombo~2=Two\n"
                             "cbCombo~3=Three\n"
                             "rgMode=Mode\n"
                             "rgMode~1=Manual\n"
                             "rgMode~2=Automatic\n"
                             "odOpen~Title=Open a data file\n"
                             "odOpen~Filter=Data files|*.pwd|All files|*.*\n"
                             "lbSub=Sub\n"
                             "tbTool=Tool\n"
                             "seSpin=Spin\n"
                             "seSpin~hint=Spin hint\n"
                             "ActionGo=Go\n"
                             "lbLower=Lower\n";

} // namespace

// One ApplyLanguage call covers every registered component. Afterwards the dialog also has the
// section name as its object name.
TEST_F(TextsTest, ApplyLanguageGivesEachDeclaredKindItsTexts) {
    WriteLanguage(FullFile);
    TestForm f;
    ApplyLanguage(f.texts);

    EXPECT_EQ(f.dialog.windowTitle(), "New title");
    EXPECT_EQ(f.dialog.objectName(), "FTest");
    EXPECT_EQ(f.lbName->text(), "Name:");
    EXPECT_EQ(f.cbCheck->text(), "Checked");
    EXPECT_EQ(f.rbRadio->text(), "Radio");
    EXPECT_EQ(f.gbGroup->title(), "Group");
    EXPECT_EQ(f.eEdit->text(), "Edited");
    EXPECT_EQ(f.mnFile->title(), "&File");
    EXPECT_EQ(f.mnExit->text(), "E&xit");
    EXPECT_EQ(f.btnOk->text(), "OK");
    EXPECT_EQ(f.btnCancel->text(), "cancel") << "a missing key leaves the text";
    EXPECT_EQ(f.pnPanel->text(), "Panel");
    EXPECT_EQ(f.stStatic->text(), "Static");
    EXPECT_EQ(f.bbBit->text(), "Bit");
    // The tab label comes from the tab sheet's own key tsFirst, not from pcPages.
    EXPECT_EQ(f.pcPages->tabText(0), "First page");
    EXPECT_EQ(f.sBtnAdd->text(), "Add");
    // The file has no sBtnAdd~hint key, so the hint becomes the new caption.
    EXPECT_EQ(f.sBtnAdd->toolTip(), "Add");

    // List-view columns: three columns read ~1 to ~3; the fourth key makes no column.
    ASSERT_EQ(f.lvTree->columnCount(), 3);
    EXPECT_EQ(f.lvTree->headerItem()->text(0), "Site");
    EXPECT_EQ(f.lvTree->headerItem()->text(1), "ID");
    EXPECT_EQ(f.lvTree->headerItem()->text(2), "Description");
    ASSERT_EQ(f.lvTable->columnCount(), 2);
    // The table's first column has no ~1 key and keeps its header, while ~2 fills the column at
    // index 1.
    EXPECT_EQ(f.lvTable->horizontalHeaderItem(0)->text(), "t1");
    EXPECT_EQ(f.lvTable->horizontalHeaderItem(1)->text(), "Second");

    // Combo items by index; a third key adds no item.
    ASSERT_EQ(f.cbCombo->count(), 2);
    EXPECT_EQ(f.cbCombo->itemText(0), "One");
    EXPECT_EQ(f.cbCombo->itemText(1), "Two");

    EXPECT_EQ(f.rgMode->title(), "Mode");
    EXPECT_EQ(f.rgModeA->text(), "Manual");
    EXPECT_EQ(f.rgModeB->text(), "Automatic");

    // The filter is stored exactly as written in the file; QtFilter, tested below, converts it
    // when needed.
    EXPECT_EQ(f.odOpen.Title, "Open a data file");
    EXPECT_EQ(f.odOpen.Filter, "Data files|*.pwd|All files|*.*");

    // Kinds outside the table keep their texts, whatever their Qt class can show.
    EXPECT_EQ(f.lbSub->text(), "sub");
    EXPECT_EQ(f.tbTool->text(), "tool");
    EXPECT_EQ(f.seSpin->toolTip(), "spin hint");
    EXPECT_EQ(f.ActionGo->text(), "go");
    EXPECT_EQ(f.lbLower->text(), "lower");
    EXPECT_EQ(f.lbNameless->text(), "nameless");
}

TEST_F(TextsTest, ApplyLanguageConvertsCodePageTexts) {
    // Non-ASCII texts in the file must reach the title, a button and a combo item as the same
    // characters in QString.
    WriteLanguage(Cp("[FTest]\nTitle=사이트 목록\nbtnOk=확인\ncbCombo~2=두번째\n"));
    TestForm f;
    // btnCancel has no key, so it keeps this text. Caption then reads it back as the same bytes a
    // file text would have.
    f.btnCancel->setText(QString::fromUtf8("취소"));
    ApplyLanguage(f.texts);
    EXPECT_EQ(f.dialog.windowTitle(), QString::fromUtf8("사이트 목록"));
    EXPECT_EQ(f.btnOk->text(), QString::fromUtf8("확인"));
    EXPECT_EQ(f.cbCombo->itemText(1), QString::fromUtf8("두번째"));
    EXPECT_EQ(f.btnCancel->text(), QString::fromUtf8("취소"));
    EXPECT_EQ(f.texts.Find("btnCancel")->Caption(), Cp("취소"));
}

// After a long text is set, the cursor is at 0 so the start is what the box shows. This is checked
// both for a line edit on apply and for an editable combo through SetCaption.
TEST_F(TextsTest, ABoxShowsTheStartOfALongText) {
    const std::string text = "A text much longer than the box it is shown in, so that only a part fits";
    WriteLanguage("[FTest]\neEdit=" + text + "\n");
    TestForm f;
    ApplyLanguage(f.texts);
    ASSERT_EQ(f.eEdit->text().toStdString(), text);
    EXPECT_EQ(f.eEdit->cursorPosition(), 0);
    // A combo has a line edit only when it is editable, so this must come first or lineEdit()
    // returns null.
    f.cbCombo->setEditable(true);
    f.texts.Find("cbCombo")->SetCaption(text);
    ASSERT_EQ(f.cbCombo->currentText().toStdString(), text);
    EXPECT_EQ(f.cbCombo->lineEdit()->cursorPosition(), 0);
}

// Neither a name that matches no file nor an empty name loads anything. Texts, hints, headers and
// the font stay, and FontCharset stays 0 although LangCharset was set.
TEST_F(TextsTest, WithoutLanguageFileFormKeepsEverything) {
    // These globals would change the form's font if the file were used.
    LangCharset = 129;
    LangFontName = "Arial";
    for (const std::string name : {"Missing.ini", ""}) {
        SCOPED_TRACE("language name '" + name + "'");
        WriteLanguage(FullFile); // Test.ini exists, but another name is bound
        // ApplyLanguage resolves the bound name at each call, so rebinding it after writing
        // Test.ini hides that file.
        languageName_ = name;
        TestForm f;
        // The family is taken before applying, so the check does not depend on which default font
        // the platform gives.
        const QString family = f.dialog.font().family();
        ApplyLanguage(f.texts);
        EXPECT_EQ(f.dialog.windowTitle(), "design title");
        EXPECT_EQ(f.lbName->text(), "label");
        EXPECT_EQ(f.lvTree->headerItem()->text(0), "c1");
        EXPECT_EQ(f.sBtnAdd->toolTip(), "old hint");
        EXPECT_EQ(f.dialog.font().family(), family);
        EXPECT_EQ(f.texts.FontCharset(), 0);
    }
}

// The cases cover a new caption from the file, no key at all, an empty design caption, and an own
// ~Hint key that takes precedence over the caption.
TEST_F(TextsTest, SpeedButtonHintDefaultsToCaptionJustSet) {
    WriteLanguage("[FTest]\n"
                  "sBtnNew=New caption\n"
                  "sBtnHint=Caption\n"
                  "sBtnHint~Hint=Own hint\n");
    QDialog dialog;
    FormTexts texts(&dialog, "FTest");
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QToolButton(&dialog);
        b->setText(caption);
        b->setToolTip("old hint");
        texts.Add(name, "TSpeedButton", b);
        return b;
    };
    QToolButton* sBtnNew = button("sBtnNew", "design");
    QToolButton* sBtnKeep = button("sBtnKeep", "design");
    QToolButton* sBtnEmpty = button("sBtnEmpty", "");
    QToolButton* sBtnHint = button("sBtnHint", "design");
    ApplyLanguage(texts);
    EXPECT_EQ(sBtnNew->toolTip(), "New caption");
    EXPECT_EQ(sBtnKeep->text(), "design");
    // Without a key the caption stays, yet the old hint is still replaced by that caption.
    EXPECT_EQ(sBtnKeep->toolTip(), "design");
    // An empty caption gives an empty hint, not the old one.
    EXPECT_EQ(sBtnEmpty->toolTip(), "");
    EXPECT_EQ(sBtnHint->text(), "Caption");
    EXPECT_EQ(sBtnHint->toolTip(), "Own hint");
}

// LoadLanguageFont reads the [Default] CharSet and Font values into the globals, and ApplyLanguage
// passes them to the form. Qt gives the form's new face to a child that has no font of its own,
// while a child with its own font keeps it.
TEST_F(TextsTest, FontFaceAndCharsetGoToTheForm) {
    WriteLanguage("[Default]\nCharSet=hangeul_charset\nFont=DejaVu Serif\n");
    LoadLanguageFont();
    EXPECT_EQ(LangCharset, 129);
    EXPECT_EQ(LangFontName, "DejaVu Serif");

    QDialog dialog;
    auto* follows = new QLabel("follows", &dialog);
    auto* own = new QLabel("own", &dialog);
    // A font set on the child itself is not overridden when the parent's font changes, so both its
    // family and its size are kept.
    own->setFont(QFont("DejaVu Sans Mono", 14));
    FormTexts texts(&dialog, "FTest");
    texts.Add("follows", "TLabel", follows);
    texts.Add("own", "TLabel", own);
    ApplyLanguage(texts);
    EXPECT_EQ(texts.FontCharset(), 129);
    EXPECT_EQ(texts.FontFace(), "DejaVu Serif");
    EXPECT_EQ(follows->font().family(), "DejaVu Serif");
    EXPECT_EQ(own->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(own->font().pointSize(), 14);
}

TEST_F(TextsTest, EmptyFontNameLeavesDesignedFace) {
    // An empty Font value clears LangFontName. The form keeps its designed face, but the charset
    // is still recorded.
    WriteLanguage("[Default]\nCharSet=GREEK_CHARSET\nFont=\n");
    LoadLanguageFont();
    EXPECT_EQ(LangCharset, 161);
    EXPECT_EQ(LangFontName, "");
    QDialog dialog;
    dialog.setFont(QFont("DejaVu Sans Mono"));
    FormTexts texts(&dialog, "FTest");
    ApplyLanguage(texts);
    EXPECT_EQ(dialog.font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(texts.FontCharset(), 161);
}

// Charset names match whatever their case and surrounding spaces, and so do the section and key
// names. An unknown or empty value keeps the previous value; a missing key or an empty file gives
// 129.
TEST_F(TextsTest, LoadLanguageFontReadsCharsetNames) {
    struct Case {
        const char* file;
        unsigned char before;
        unsigned char expected;
    };
    const Case cases[] = {
        {"[Default]\nCharSet=hangeul_charset\n", 0, 129},
        {"[Default]\nCharSet=KOREAN\n", 186, 186},
        {"[Default]\nCharSet=\n", 77, 77},
        {"[default]\ncharset=  ShiftJis_Charset  \n", 0, 128},
        {"[Default]\nCharSet=ANSI_CHARSET\n", 129, 0},
        {"[Default]\nCharSet=OEM_CHARSET\n", 0, 255},
        {"[Default]\nFont=X\n", 0, 129}, // no CharSet key: HANGEUL_CHARSET
        {"", 3, 129},                    // empty file: the defaults
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteLanguage(c.file);
        LangCharset = c.before;
        LoadLanguageFont();
        EXPECT_EQ(LangCharset, c.expected);
    }
}

TEST_F(TextsTest, LoadLanguageFontDefaultsAndMissingFile) {
    // With no Font key, the default face is set along with the charset read.
    WriteLanguage("[Default]\nCharSet=ARABIC_CHARSET\n");
    LoadLanguageFont();
    EXPECT_EQ(LangFontName, Cp("굴림"));
    EXPECT_EQ(LangCharset, 178);

    languageName_ = "Missing.ini";
    // When the file is missing, neither global changes, so both keep these marker values.
    LangCharset = 7;
    LangFontName = "kept";
    LoadLanguageFont();
    EXPECT_EQ(LangCharset, 7);
    EXPECT_EQ(LangFontName, "kept");
}

// Deleting a registered widget before applying must not stop the other entries from being applied.
// The deleted entry can still be found, but it reports an empty caption.
TEST_F(TextsTest, ComponentsWhoseObjectIsGoneAreSkipped) {
    WriteLanguage("[FTest]\nlbGone=Gone\nlbHere=Here\n");
    QDialog dialog;
    FormTexts texts(&dialog, "FTest");
    auto* gone = new QLabel("gone", &dialog);
    auto* here = new QLabel("here", &dialog);
    texts.Add("lbGone", "TLabel", gone);
    texts.Add("lbHere", "TLabel", here);
    delete gone;
    ApplyLanguage(texts);
    EXPECT_EQ(texts.Find("lbGone")->Caption(), "");
    EXPECT_EQ(here->text(), "Here");
}

// A component of a kind that ApplyLanguage passes over (a tool-bar button) takes its caption and hint
// when the form asks for them by name; a missing key leaves that text, as does a missing file.
TEST_F(TextsTest, ApplyCaptionAndHintGivesOneComponentItsTextsWhateverItsKind) {
    // tbHintOnly has only a hint key and tbOther has no key. tbUndeclared is never added, and the
    // call for it is expected to change nothing.
    WriteLanguage("[FTest]\n"
                  "tbList=List\n"
                  "tbList~hint=Manage the list\n"
                  "tbAdd=Add\n"
                  "tbHintOnly~hint=Only a hint\n");
    QDialog dialog;
    FormTexts texts(&dialog, "FTest");
    auto button = [&](const char* name) {
        auto* b = new QToolButton(&dialog);
        b->setText("design");
        b->setToolTip("design hint");
        texts.Add(name, "TToolButton", b);
        return b;
    };
    QToolButton* tbList = button("tbList");
    QToolButton* tbAdd = button("tbAdd");
    QToolButton* tbHintOnly = button("tbHintOnly");
    QToolButton* tbOther = button("tbOther");

    ApplyLanguage(texts);
    EXPECT_EQ(tbList->text(), "design") << "the kind takes no texts from ApplyLanguage";
    for (const char* name : {"tbList", "tbAdd", "tbHintOnly", "tbUndeclared"})
        ApplyCaptionAndHint(texts, name);
    EXPECT_EQ(tbList->text(), "List");
    EXPECT_EQ(tbList->toolTip(), "Manage the list");
    EXPECT_EQ(tbAdd->text(), "Add");
    // With no ~hint key the design hint stays, unlike a speed button, whose hint follows its
    // caption.
    EXPECT_EQ(tbAdd->toolTip(), "design hint");
    EXPECT_EQ(tbHintOnly->text(), "design");
    EXPECT_EQ(tbHintOnly->toolTip(), "Only a hint");
    EXPECT_EQ(tbOther->text(), "design");

    languageName_ = "Missing.ini";
    tbList->setText("design");
    // When the file is missing, the text reset just before is left as it is.
    ApplyCaptionAndHint(texts, "tbList");
    EXPECT_EQ(tbList->text(), "design");
}

// QtFilter turns each description|pattern pair into "description (patterns)" and joins the pairs
// with ";;". A ";" between patterns becomes a space, and an empty pattern becomes "*". A
// description that already ends with its patterns is kept as it is, and a description without any
// pattern part gives an empty filter.
TEST(OpenDialogTextsTest, FilterBecomesQtNameFilter) {
    struct Case {
        const char* filter;
        const char* expected;
    };
    const Case cases[] = {
        {"Data files|*.pwd|All files|*.*", "Data files (*.pwd);;All files (*.*)"},
        {"Pictures|*.gif;*.png", "Pictures (*.gif *.png)"},
        {"Data files (*.pwd)|*.pwd", "Data files (*.pwd)"},
        {"Odd|", "Odd (*)"},
        {"Lonely", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        OpenDialogTexts texts{"", c.filter};
        EXPECT_EQ(texts.QtFilter(), c.expected) << c.filter;
    }
}

namespace {

// A widget's text is also what is filled in, dragged and compared: characters stay themselves, a
// backslash too, and only a byte that does not convert is marked, in a form no text can take.
TEST(WidgetText, CharactersStayAndBytesThatDoNotConvertAreMarked) {
    // Each case lists the bytes, the QString shown for them, and what FromQString gives back from
    // that text; an empty result means the marked text does not return to bytes.
    const struct {
        std::string bytes;
        QString shown;
        std::string back;
    } cases[] = {
        {"a\\b \xC7\xD1", QString::fromUtf8("a\\b 한"), "a\\b \xC7\xD1"},
        {"\\xB0", QStringLiteral("\\xB0"), "\\xB0"},
        {"x\xB0",
         QString::fromUtf8("x\uFFFD"
                           "B0"),
         ""},
        {"\xA2\xE8",
         QString::fromUtf8("\uFFFD"
                           "A2\uFFFD"
                           "E8"),
         ""},
    };
    // The literal backslash-x text round-trips unchanged. A byte that does not convert is shown as
    // U+FFFD followed by its hex digits, which ordinary text cannot produce.
    for (const auto& c : cases) {
        EXPECT_EQ(ToQString(c.bytes), c.shown) << c.bytes;
        EXPECT_EQ(FromQString(ToQString(c.bytes)), c.back) << c.bytes;
    }
}

} // namespace
