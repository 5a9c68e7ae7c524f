/*
 * Builds the about dialog: an icon beside the bold program name and its version, a wrapped notice
 * below, and an OK button that accepts the dialog. The widgets are laid out in code, then
 * registered with FormTexts under their design names and types. ApplyLanguage can then replace the
 * design texts with those of the chosen language.
 */
#include "uAbout.h"

#include "uCaption.h"
#include "uConfig.h"
#include "uMain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TFAbout::TFAbout(QWidget* parent) : QDialog(parent), texts_(this, "FAbout") {
    setWindowTitle(ToQString(DesignText("Vorkey 정보")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QString::fromUtf8("굴림"), 9));

    imgIcon = new QLabel(this);
    imgIcon->setPixmap(QPixmap(QStringLiteral(":/vorkey/icons/vorkey-64.png")));
    lbName = new QLabel(QStringLiteral("Vorkey"), this);
    QFont big = lbName->font();
    big.setPointSize(16);
    big.setBold(true);
    lbName->setFont(big);
    lbVersion = new QLabel(ToQString(ProgramVersion), this);
    lbNotice = new QLabel(ToQString(DesignText("웹 사이트의 아이디와 비밀번호를 사용자마다 암호화된 "
                                               "파일에 보관하고 로그인 화면에 채워 줍니다.")),
                          this);
    lbNotice->setWordWrap(true);
    btnOkay = new QPushButton(ToQString(DesignText("확인")), this);
    btnOkay->setDefault(true);
    connect(btnOkay, &QPushButton::clicked, this, &QDialog::accept);

    auto* head = new QHBoxLayout;
    head->addWidget(imgIcon);
    auto* name = new QVBoxLayout;
    name->addWidget(lbName);
    name->addWidget(lbVersion);
    head->addLayout(name, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(head);
    column->addWidget(lbNotice);
    column->addWidget(btnOkay, 0, Qt::AlignRight);
    // Only the width is fixed; the height follows the layout, so the wrapped notice decides how
    // tall the box is.
    setFixedWidth(300);

    texts_.Add("imgIcon", "TImage", imgIcon);
    texts_.Add("lbName", "TLabel", lbName);
    texts_.Add("lbVersion", "TLabel", lbVersion);
    texts_.Add("lbNotice", "TLabel", lbNotice);
    texts_.Add("btnOkay", "TButton", btnOkay);
    // Runs after every widget is registered, so each of them gets its translated text.
    ApplyLanguage(texts_);
}
