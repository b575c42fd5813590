#pragma once
// The command line of reelwright-cli: its options, their defaults from the preferences the window
// keeps (the same catalogue, the same chosen profile, output folder, overwrite rule and number of
// simultaneous tasks), and the checks that turn a bad command line into one clear message before
// anything is converted.

#include "core/profiles/profilechoice.h"

#include <QString>
#include <QStringList>

struct CliOptions {
    QString appDir;      // the program folder, ends in "/"
    QString encoderPath; // appDir + "wmaspi.dll"
    QString profileName; // as the catalogue lists it
    QString outputDir;   // the output folder, ends in "/"
    int jobs = 1;        // simultaneous tasks, 1..8, or kAutomaticTasks
    bool renameChosen = false;
    bool recursive = false;
    bool dryRun = false;
    bool json = false;
    bool quiet = false;
    QString clipStart;  // --start as a time text, empty when not given
    QString clipEnd;    // --end
    QString crop;       // --crop as core/arguments/autocrop.h names it ("None", "Auto", "W:H:X:Y"); empty: the profile's
    QStringList inputs; // files and folders as given
    ProfileChoice profile;
};

enum class CliParse {
    Run,        // options hold a run
    Done,       // *text is to be printed on standard output, exit status 0 (help, version, list)
    UsageError, // *text is the one-line reason, exit status 2
};

// Parses arguments (the program name first) against the program folder appDir and checks the
// profile, the settings, the output folder and that every input exists and may be converted.
CliParse ParseCliOptions(const QStringList& arguments, const QString& appDir, CliOptions* options,
                         QString* text);
