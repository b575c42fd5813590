// Preferences kept between runs, and the two buttons that open the settings dialog.
#include "core/files/userfiles.h"
#include "core/profiles/catalogue.h"
#include "core/settings/appsettings.h"
#include "core/settings/preferences.h"
#include "core/settings/windowstate.h"
#include "gui/dialogs/settingform.h"
#include "gui/mainwindow/desktop.h"
#include "gui/mainwindow/mainform.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>

void TMainForm::LoadPreferences() {
    edtOutputdir->setText(settings_->outputFolder());
    if (cmbProfile->count() > 0) {
        // The profile is known by its name; an older file knows it by its place in the list only.
        StoredProfileChoice stored;
        const PreferencesResult result = ReadProfileChoice(AppDir, &stored);
        QStringList names;
        for (int i = 0; i < cmbProfile->count(); ++i)
            names << cmbProfile->itemText(i);
        // An index outside the catalogue selects nothing; the change handler then finds no file.
        cmbProfile->setCurrentIndex(Catalogue::ChosenIndex(names, stored.name, stored.index));
        cmbProfileChange();
        if (!result.ok)
            reportUserFileError(result.error);
    }
}

void TMainForm::SavePreferences() {
    settings_->setOutputFolder(edtOutputdir->text());
    settings_->setProfileName(cmbProfile->currentText());
    const PreferencesResult result = settings_->saveAll(cmbProfile->currentIndex());
    // Reported, never a reason to keep the window open: the program ends all the same.
    if (!result.ok)
        reportUserFileError(result.error);
}

void TMainForm::RestoreWindowState() {
    const WindowState state = LoadWindowState(WindowStatePath(UserFiles::StateDir(AppDir)));
    if (state.profileWidth > 0)
        panProfile->setFixedWidth(state.profileWidth);
    if (state.previewHeight > 0) {
        const QList<int> sizes = profileSplitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        profileSplitter->setSizes({qMax(1, total - state.previewHeight), state.previewHeight});
    }
    if (state.listWidth > 0 && state.columns.size() == TaskListModel::kColumns) {
        // The widths belong to the list's width then; once the window has that size again the
        // resize rule has nothing to spread.
        for (int i = 0; i < TaskListModel::kColumns; ++i)
            ltvTask->setColumnWidth(i, state.columns[i]);
        ListWidth = state.listWidth;
    }
    if (!state.geometry.isEmpty() && restoreGeometry(state.geometry))
        return;
    // Centred on the screen the window opens on.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TMainForm::KeepWindowState() {
    WindowState state;
    state.geometry = saveGeometry();
    state.profileWidth = panProfile->width();
    state.previewHeight = panPreview->height();
    state.listWidth = ListWidth;
    for (int i = 0; i < TaskListModel::kColumns; ++i)
        state.columns << ltvTask->columnWidth(i);
    const QString folder = UserFiles::StateDir(AppDir);
    // Only the look of the next start depends on it: a folder that cannot be written costs nothing more.
    if (UserFiles::EnsureDir(folder))
        SaveWindowState(WindowStatePath(folder), state);
}

void TMainForm::tbtnSettingClick() {
    SettingForm->show();
    SettingForm->pgcSetting->setCurrentIndex(0);
}

void TMainForm::bbtnSettingClick() {
    SettingForm->show();
    SettingForm->pgcSetting->setCurrentIndex(1);
    SettingForm->cmbProfile->setCurrentIndex(cmbProfile->currentIndex());
    SettingForm->cmbProfileChange();
}
