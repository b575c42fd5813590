#pragma once
// The preferences file "Preferences.ini" in the user's configuration folder (beside the program for
// a portable copy, see core/files/userfiles.h): the general settings of the settings
// dialog, the output folder and the chosen profile. Each function is one use of the INI store: open,
// read or write in a fixed order, close (a read never writes, not even a missing file; a write
// changes the file only when a value changed, and never one that is not text). The INI format
// cannot hold "[", so "Output Path" is stored with "[" as "%5B" and "%" as "%25".

#include <QString>

#include <optional>

// "Simultaneous Tasks": 0 stands for the automatic choice; the most a run converts at once (every
// front end, the engine and the file go by this one limit).
constexpr int kAutomaticTasks = 0;
constexpr int kMaxSimultaneousTasks = 8;

struct GeneralSettings {
    QString outputPath;
    int synMode = 0;
    bool openDir = true;
    bool exit = false;
    bool turnoff = false;
    bool overwrite = true;
    // Encoders running at once, 1..8, or kAutomaticTasks: as many as the machine's processors and the
    // profile keep busy (core/run/autotasks.h).
    int simultaneousTasks = 0;
    bool includeSubfolders = false; // a folder added brings its subfolders' files, the tree kept
};

// Success of one use of the store; error is the store's text ("Cannot read|write <file>: <reason>").
// A read fails only when the file exists and cannot be read.
struct PreferencesResult {
    bool ok = true;
    QString error;
};

// appDir ends in "/"; the file is UserFiles::ConfigDir(appDir) + "Preferences.ini". Writes create
// that folder when it is missing; reads never do.
QString PreferencesFilePath(const QString& appDir);

// The output folder without a preference: the user's videos folder when it exists, else the home
// folder; ends in "/".
QString DefaultOutputFolder();

// "Main"/"Version" of the "Preferences.ini" shipped in the program folder (appDir), default "2.5".
// Only read, never created or rewritten. *error (may be null) receives the store's text when the file
// is there but cannot be read (a folder, a pipe or a device, too large); empty otherwise.
QString ReadVersionText(const QString& appDir, QString* error = nullptr);

// The live values of section "Main"; absent or unreadable keys take the defaults (Output Path
// DefaultOutputFolder(), Syn Mode 0, Auto Open Dir true, Auto Exit false, Auto Turn Off false,
// Overwrite true, Simultaneous Tasks automatic (0), Include Subfolders false; a number of tasks outside
// 0..8 is taken as the nearest end of that range).
PreferencesResult ReadGeneralSettings(const QString& appDir, GeneralSettings* out);
// Section "Default", read the same way but with Auto Open Dir defaulting to false. Never written.
PreferencesResult ReadDefaultSettings(const QString& appDir, GeneralSettings* out);
// Section "Main" in the order Output Path, Syn Mode, Auto Open Dir, Auto Exit, Auto Turn Off, Overwrite,
// Simultaneous Tasks, Include Subfolders. The last two are written only when they differ from their
// defaults or the file already holds them.
PreferencesResult WriteGeneralSettings(const QString& appDir, const GeneralSettings& settings);

// What the main window restores when it is shown: "Main"/"Output Path" (default DefaultOutputFolder())
// and, only when the catalogue holds a profile, "Main"/"Profile" (default: the value *profileIndex
// holds on entry). profileIndex is left alone otherwise.
PreferencesResult ReadStartupPreferences(const QString& appDir, bool haveProfiles, QString* outputPath,
                                         int* profileIndex);
// The chosen profile as stored: "Main"/"Profile Name" and "Main"/"Profile"; a key that is absent (or an
// index that is no number) stays empty. Catalogue::ChosenIndex turns it into a choice.
struct StoredProfileChoice {
    std::optional<QString> name;
    std::optional<int> index;
};
PreferencesResult ReadProfileChoice(const QString& appDir, StoredProfileChoice* out);

// Everything the program keeps at exit, in the order Profile, Profile Name (when given), Output Path,
// Syn Mode, Auto Open Dir, Auto Exit, Auto Turn Off, Overwrite, Simultaneous Tasks; settings.outputPath
// is the main window's folder. The profile is known by its name; the index is kept for older builds.
PreferencesResult WritePreferences(const QString& appDir, int profileIndex, const GeneralSettings& settings,
                                   const std::optional<QString>& profileName = std::nullopt);
