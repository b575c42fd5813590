#pragma once
// The settings a run and the windows go by, held as values: the general settings of the settings
// dialog, the output folder and the chosen profile's name. The window's controls edit this object and
// show it; a run reads it at the moment it needs a setting; the command line reads the same file into
// it. Loading and saving are the preferences file's operations (core/settings/preferences.h).

#include "core/settings/preferences.h"

#include <QObject>
#include <QString>

class AppSettings : public QObject {
    Q_OBJECT
public:
    explicit AppSettings(const QString& appDir, QObject* parent = nullptr);

    QString appDir() const { return appDir_; }

    const GeneralSettings& general() const { return values_; }
    // Replaces every general setting; changed() follows when any differs.
    void setGeneral(const GeneralSettings& values);

    QString outputFolder() const { return values_.outputPath; }
    void setOutputFolder(const QString& folder);
    int synMode() const { return values_.synMode; }
    void setSynMode(int mode);
    bool openDir() const { return values_.openDir; }
    void setOpenDir(bool on);
    bool exitWhenDone() const { return values_.exit; }
    void setExitWhenDone(bool on);
    bool turnOffWhenDone() const { return values_.turnoff; }
    void setTurnOffWhenDone(bool on);
    bool overwrite() const { return values_.overwrite; }
    void setOverwrite(bool on);
    int simultaneousTasks() const { return values_.simultaneousTasks; } // kAutomaticTasks or 1..8
    void setSimultaneousTasks(int tasks);
    bool includeSubfolders() const { return values_.includeSubfolders; }
    void setIncludeSubfolders(bool on);

    // The chosen profile, by name; empty when none is chosen.
    QString profileName() const { return profileName_; }
    void setProfileName(const QString& name);

    // "Main" of the preferences file into the general settings (the output folder included).
    PreferencesResult load();
    // "Default" of the preferences file, for "Load Default": every general setting but the output
    // folder, which the dialog only shows (*outputPath) until OK hands it on.
    PreferencesResult loadDefaults(QString* outputPath);
    // The general settings into "Main" (the dialog's OK).
    PreferencesResult saveGeneral() const;
    // Everything kept at exit: the profile by its index in the chooser's list and by its name.
    PreferencesResult saveAll(int profileIndex) const;

signals:
    void changed();

private:
    template <typename T> void assign(T& field, const T& value);

    QString appDir_;
    GeneralSettings values_;
    QString profileName_;
};
