#include "uMainSeams.h"

#include "uFormTexts.h"
#include "uProgramEnd.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDrag>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QUrl>

namespace {

class QtTrayIcon : public TrayIconHost {
public:
    QtTrayIcon() {
        QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if (!onClick)
                return;
            if (reason == QSystemTrayIcon::Trigger)
                onClick(TrayClick::Left);
            else if (reason == QSystemTrayIcon::Context)
                onClick(TrayClick::Right);
        });
    }

    void Show(const QIcon& icon, const QString& tip, QMenu* menu) override {
        icon_.setIcon(icon);
        icon_.setToolTip(tip);
        // The desktop opens the menu on a right click itself; the click handler prepares it.
        icon_.setContextMenu(menu);
        icon_.show();
    }
    void Remove() override { icon_.hide(); }
    bool Shown() const override { return icon_.isVisible(); }
    void SetTip(const QString& tip) override { icon_.setToolTip(tip); }

private:
    QSystemTrayIcon icon_;
};

} // namespace

int MainSeams::Exec(QDialog& dialog) {
    return ExecModal(dialog);
}

void MainSeams::OpenUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

void MainSeams::OpenInBrowser(const std::string& address) {
    const QString text = ToQString(address);
    if (!QProcess::startDetached(QString::fromLatin1(BrowserCommand), {text}))
        QDesktopServices::openUrl(QUrl::fromUserInput(text));
}

bool MainSeams::TrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

std::unique_ptr<TrayIconHost> MainSeams::CreateTrayIcon() {
    return std::make_unique<QtTrayIcon>();
}

void MainSeams::DragText(QWidget* source, const QString& text) {
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setText(text);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
