// Preferences kept between runs, and the two buttons that open the settings dialog.
#include "app/ui/desktop.h"
#include "app/ui/mainform.h"
#include "profiles/catalogue.h"
#include "settings/appsettings.h"
#include "settings/preferences.h"
#include "settings/ui/settingform.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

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
