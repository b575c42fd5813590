#pragma once
// The About dialog: program name and version, the program's licence and those of the libraries it
// uses, closed by OK or the title bar.

#include "gui/widgets/ownerdialog.h"

class QLabel;
class QPushButton;

class TAboutForm : public OwnerDialog {
    Q_OBJECT
public:
    // mainWindow is disabled while the dialog shows.
    TAboutForm(QWidget* mainWindow, const QString& productName, const QString& versionText);

    QLabel* labProgramName = nullptr;
    QLabel* labVersion = nullptr;
    QLabel* labLicence = nullptr;
    QPushButton* btnOK = nullptr;

public slots:
    void btnOKClick();
};
