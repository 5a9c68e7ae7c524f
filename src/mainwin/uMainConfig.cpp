// The main window and the settings dialog: what the dialog reaches of the window, opening it, and what
// the window applies afterwards (stay on top, the idle timer).
#include "uMain.h"

#include "uConfigForm.h"

#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QWindow>

// ---- The window as the settings dialog sees it ----

class TFVorkey::ConfigLink : public ConfigDialogHost {
public:
    explicit ConfigLink(TFVorkey& window) : w_(window) {}

    int Top() const override { return w_.Top(); }
    int Left() const override { return w_.Left(); }
    int Width() const override { return w_.Width(); }
    void SetLoginStatus(const std::string& text) override { w_.SetLoginStatus(text); }

    void ToggleBrowserMode() override { w_.ActionManualExecute(); }
    void ShowBrowserPage() override { w_.ShowBrowserPage(); }

    std::optional<std::string> ChooseFolder(QWidget* over, const std::string& caption,
                                            const std::string& start) override {
        QFileDialog dialog(over, ToQString(caption), QFile::decodeName(QByteArray::fromStdString(start)));
        dialog.setObjectName(QStringLiteral("SelectFolder"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (w_.RunDialog(dialog) != QDialog::Accepted)
            return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty())
            return std::nullopt;
        return QFile::encodeName(chosen.front()).toStdString();
    }

private:
    TFVorkey& w_;
};

ConfigDialogHost& TFVorkey::ConfigHost() {
    if (!configHost_)
        configHost_ = std::make_unique<ConfigLink>(*this);
    return *configHost_;
}

// ---- Opening the dialog ----

void TFVorkey::mnConfigClick() {
    if (!state_.LoggedIn() || locked_ || (configHost_ && configHost_->OpenConfig() != nullptr))
        return;
    int result;
    {
        TFConfig dialog(state_, ConfigHost(), this);
        result = RunDialog(dialog);
    }
    // Logged out under the dialog with nobody logging in again: the program is ending.
    if (!state_.LoggedIn())
        return;
    ApplyStayOnTop();
    if (state_.Config.AutoExit)
        Timer->start();
    else
        Timer->stop();
    if (result == QDialog::Accepted)
        IdleTicks = 0;
}

void TFVorkey::ApplyStayOnTop() {
    const bool onTop = state_.Config.StayOnTop;
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Told to the window system as it stands: setting the widget's flags would hide the window and
    // create it again.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
}

// ---- The address box after the settings ----

void TFVorkey::ShowBrowserPage() {
    if (!FBrowser)
        return;
    BrowserPtr front;
    if (!FBrowser->FindTopBrowser(front) || !front)
        return;
    UnknownPtr object;
    std::string url;
    if (!front->get_Document(object))
        return;
    const DocumentPtr document = QueryAs<IHTMLDocument2>(object);
    if (!document || !document->get_URL(url))
        return;
    FBrowser->CurrentBrowser = front;
    SetCurrentUrl(url);
    UpdateSiteInfo();
}
