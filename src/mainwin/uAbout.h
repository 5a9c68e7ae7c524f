// The about box FAbout: the program's icon, name and version and a short notice.
#pragma once

#include "uFormTexts.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TFAbout : public QDialog {
    Q_OBJECT

public:
    explicit TFAbout(QWidget* parent = nullptr);

    QLabel* imgIcon;
    QLabel* lbName;
    QLabel* lbVersion;
    QLabel* lbNotice;
    QPushButton* btnOkay;

private:
    FormTexts texts_;
};
