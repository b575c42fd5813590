// The main window's profile chooser and grids: loading the chosen profile, collapsing and expanding
// the sections, and the custom frame size for "Video Size".
#include "core/profiles/profile.h"
#include "core/settings/appsettings.h"
#include "gui/dialogs/sizeform.h"
#include "gui/mainwindow/desktop.h"
#include "gui/mainwindow/mainform.h"
#include "gui/widgets/gridsection.h"
#include "gui/widgets/valuelisteditor.h"

#include <QComboBox>
#include <QFileInfo>

void TMainForm::cmbProfileChange() {
    settings_->setProfileName(cmbProfile->currentText());
    const QString path = ProfilePath(AppDir, cmbProfile->currentText());
    // A profile whose file has gone changes nothing: the grids and the extension stay as they are.
    if (QFileInfo(path).isFile())
        LoadProfile(path);
}

void TMainForm::LoadProfile(const QString& path) {
    QString error;
    LoadProfileIntoSections(path, {secVideo, secAudio, secAdvanced}, &ProfileExt, &error);
    // Files given on the command line were added before any profile was loaded: they take the
    // extension of the first one, as files added from now on do.
    for (int row = 0; row < taskModel_->rowCount() && !ProfileExt.isEmpty(); ++row)
        if (taskModel_->subItem(row, siOutputExt).isEmpty())
            taskModel_->setSubItem(row, siOutputExt, ProfileExt);
    if (!error.isEmpty())
        desktop()->message(this, error, ProductName, Desktop::Icon::Warning);
}

void TMainForm::btnOutputClick() {
    secOutput->toggle();
}

void TMainForm::btnVideoClick() {
    secVideo->toggle();
}

void TMainForm::btnAudioClick() {
    secAudio->toggle();
}

void TMainForm::btnAdvancedClick() {
    secAdvanced->toggle();
}

void TMainForm::vleVideoStringsChange() {
    const ValueListModel* grid = vleVideo->model();
    const QString videoSize = QStringLiteral("Video Size");
    if (grid->key(vleVideo->currentRow()) != videoSize)
        return;
    // The row keyed exactly "Video Size"; letter case counts here.
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->key(row) != videoSize)
            continue;
        if (grid->value(row) == QStringLiteral("Custom Size") && SizeForm && !SizeForm->isVisible()) {
            SizeForm->show();
            SizeForm->activateWindow();
        }
        return;
    }
}

void TMainForm::repaintGrids() {
    for (ValueListEditor* grid : {vleOutput, vleVideo, vleAudio, vleAdvanced})
        grid->viewport()->update();
}
