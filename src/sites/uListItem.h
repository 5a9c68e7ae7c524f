// The site editor FListItem: a small modal dialog that adds one site to the logged-in user's site table
// or changes one, and writes the data file at once. Five openers, each with its mode:
//
//   mode  opened by                                   title          fields when shown        focus
//   1     the main window's Add (the page in front)   formTitleAdd   set by the opener        eId
//   2     the main window's Modify (the shown site)   formTitleModi  set by the opener        eUrl
//   3     the site list's Add                         formTitleAdd   empty                    eUrl
//   4     the site list's Modify                      formTitleModi  the site of EditUrl      eUrl
//   5     a captured login                            formTitleBrow  set by the opener        btnOkay
//
// The opener creates the editor, sets Mode (and EditUrl, or the fields with SetEditBytes), runs it
// modally through the host and destroys it. The result is Accepted after a completed save (also one
// whose file could not be written, which the editor reports itself) and Rejected otherwise.
//
// Site texts are code-page bytes. An edit given bytes by SetEditBytes hands back exactly those bytes
// while its text is unchanged, also bytes that the code page cannot show; what the user types is
// limited to the record's field width in code-page bytes.
//
// A save that the data file refuses (changed by another program, made read-only by its owner) changes
// nothing in the site table and leaves the editor open with the user's input, to save again. An editor
// whose user was logged out, or whose user or data file changed while it was open, saves nothing.
#pragma once

#include "uFormSupport.h"
#include "uFormTexts.h"
#include "uGlobal.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SiteDialogHost;

class TFListItem : public TKeyPreviewDialog {
    Q_OBJECT

public:
    enum : int {
        ModeAddFromPage = 1,
        ModeModifyShown = 2,
        ModeAddFromList = 3,
        ModeModifyFromList = 4,
        ModeCaptured = 5,
    };

    TFListItem(LoginState& state, SiteDialogHost& host, QWidget* parent = nullptr);
    ~TFListItem() override;

    // Set by the opener before showing.
    int Mode = ModeAddFromPage;
    // Mode 4: the URL of the site to change.
    std::string EditUrl;
    // Modes 2 and 4: the site's position in the table when the opener knows it (a list row), so that of
    // two sites with one address the right one is changed. Used only while the record there still has
    // the starting URL; otherwise (and with -1) the first site with that URL is the one.
    int EditPosition = -1;

    // The URL edit's text when the editor was shown (before any domain extraction): modify modes change
    // the site with this URL.
    std::string StartUrl;
    // The URL edit's text before the domain was extracted, put back when the extraction is switched off.
    std::string FullUrl;

    QLabel* lbSite = nullptr;
    QLineEdit* eUrl = nullptr;
    QCheckBox* cbExtractUrl = nullptr;
    QLabel* lbId = nullptr;
    QLineEdit* eId = nullptr;
    QLabel* lbPwd = nullptr;
    QLineEdit* ePwd = nullptr;
    QCheckBox* cbMasking = nullptr;
    QLabel* lbDescription = nullptr;
    QLineEdit* eDescription = nullptr;
    QCheckBox* cbNoPopup = nullptr;
    QPushButton* btnOkay = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Gives one of the four edits a site text (cut to the field's width without splitting a character).
    void SetEditBytes(QLineEdit& edit, std::string_view bytes);
    // The site text an edit holds: the bytes it was given while its text is unchanged, else its text in
    // the code page.
    std::string EditBytes(const QLineEdit& edit) const;

    // Handlers.
    void cbExtractUrlClick();
    void cbMaskingClick();
    void btnOkayClick();
    void btnCancelClick();
    // Keys, seen by the form before its controls: Enter moves eUrl → eId → ePwd → eDescription, Enter in
    // eDescription clicks btnOkay, Enter on a button clicks it; Escape anywhere clicks BtnCancel.
    bool FormKeyDown(QWidget* control, int key) override;

    // The user is being logged out: closes as Cancel; nothing is saved afterwards.
    void CloseForLogOut();

    const FormTexts& Texts() const { return texts_; }

protected:
    void FormShow() override;

private:
    // One change of the site table: a record appended, or the record at a position replaced.
    struct TableChange {
        int position = -1; // -1: appended
        std::unique_ptr<RecSite> site;
        std::unique_ptr<RecSite> previous;
    };
    struct GivenText {
        QLineEdit* edit;
        std::size_t width; // the field's width in bytes
        QString shown;
        std::string bytes;
    };

    void BuildControls();
    void FitTexts();
    void FillFromTable();
    // The editor's user is still the one logged in, with the same data file, and the editor was not
    // closed by a log-out.
    bool OwnerLoggedIn() const;
    // Modes 2 and 4: the position of the site being changed, or -1.
    int PositionOfStartUrl() const;
    std::unique_ptr<RecSite> RecordFromEdits() const;
    void Apply(TableChange& change);
    void Undo(TableChange& change);
    GivenText* Given(const QLineEdit& edit);
    const GivenText* Given(const QLineEdit& edit) const;

    LoginState& state_;
    SiteDialogHost& host_;
    FormTexts texts_;
    TFListItem* previousEditor_ = nullptr;
    std::string ownerId_;
    std::string ownerFile_;
    bool shown_ = false;
    bool closedForLogOut_ = false;
    std::vector<GivenText> given_;
};
