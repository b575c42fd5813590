#include "cli/clioptions.h"

#include "app/tasktext.h"
#include "profiles/profile.h"
#include "settings/preferences.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace {

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

QStringList Catalogue(const QString& appDir) {
    QStringList names;
    for (const QString& file : ListFilesByExt(ProfileDir(appDir), QStringLiteral(".cvp")))
        names << FileBaseName(file);
    return names;
}

// Why folder cannot take the outputs, or an empty text when it can.
QString OutputFolderProblem(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("output folder %1 does not exist").arg(Quoted(folder));
    if (!info.isDir())
        return QStringLiteral("output folder %1 is not a folder").arg(Quoted(folder));
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("output folder %1 cannot be written").arg(Quoted(folder));
    return {};
}

} // namespace

CliParse ParseCliOptions(const QStringList& arguments, const QString& appDir, CliOptions* options,
                         QString* text) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts video files, or the videos in folders, with a Reelwright profile.\n"
        "Exit status: 0 every task complete, 1 a task failed, 2 a bad command line, 130 interrupted."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Shows the program version."));
    const QCommandLineOption profile({QStringLiteral("p"), QStringLiteral("profile")},
                                     QStringLiteral("The profile, as --list-profiles names it (letter case "
                                                    "ignored). Default: the one chosen in the window."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The output folder. Default: the window's output folder."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption jobs({QStringLiteral("j"), QStringLiteral("jobs")},
                                  QStringLiteral("Tasks converted at the same time, 1 to %1.").arg(kMaxJobs),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption rename(
        QStringLiteral("rename"),
        QStringLiteral("Keep existing outputs: a new output takes an indexed name."));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"),
                                       QStringLiteral("Overwrite existing outputs."));
    const QCommandLineOption recursive(
        {QStringLiteral("r"), QStringLiteral("recursive")},
        QStringLiteral("Take the subfolders of folders too; outputs keep the tree."));
    const QCommandLineOption set(QStringLiteral("set"),
                                 QStringLiteral("Sets a profile parameter by its caption, e.g. "
                                                "--set \"Video Size=1280x720\". Repeatable."),
                                 QStringLiteral("KEY=VALUE"));
    const QCommandLineOption list(QStringLiteral("list-profiles"),
                                  QStringLiteral("Lists the profiles and exits."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Prints the encoder command lines; converts nothing."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Reports every event as one JSON object a line."));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("Reports nothing but failures."));
    parser.addOptions(
        {help, version, profile, output, jobs, rename, overwrite, recursive, set, list, dryRun, json, quiet});
    parser.addPositionalArgument(QStringLiteral("FILE|FOLDER"),
                                 QStringLiteral("Videos, or folders holding them."),
                                 QStringLiteral("FILE|FOLDER..."));

    if (!parser.parse(arguments)) {
        *text = parser.errorText();
        return CliParse::UsageError;
    }
    if (parser.isSet(help)) {
        *text = parser.helpText();
        return CliParse::Done;
    }
    if (parser.isSet(version)) {
        *text = QStringLiteral("reelwright-cli %1\n").arg(QStringLiteral(RW_VERSION));
        return CliParse::Done;
    }

    const QStringList catalogue = Catalogue(appDir);
    if (parser.isSet(list)) {
        *text = catalogue.isEmpty() ? QString() : catalogue.join(u'\n') + u'\n';
        return CliParse::Done;
    }

    CliOptions& o = *options;
    o.appDir = appDir;
    o.encoderPath = appDir + QStringLiteral("wmaspi.dll");

    bool jobsOk = false;
    o.jobs = parser.value(jobs).toInt(&jobsOk);
    if (!jobsOk || o.jobs < 1 || o.jobs > kMaxJobs) {
        *text =
            QStringLiteral("--jobs %1: expected a number from 1 to %2").arg(parser.value(jobs)).arg(kMaxJobs);
        return CliParse::UsageError;
    }
    if (parser.isSet(rename) && parser.isSet(overwrite)) {
        *text = QStringLiteral("--rename and --overwrite exclude each other");
        return CliParse::UsageError;
    }
    o.recursive = parser.isSet(recursive);
    o.dryRun = parser.isSet(dryRun);
    o.json = parser.isSet(json);
    o.quiet = parser.isSet(quiet);
    o.inputs = parser.positionalArguments();

    // The window's choices stand in for whatever the command line leaves open.
    QString prefsFolder;
    int prefsProfile = 0;
    // A preferences file that cannot be read leaves the defaults: said once, and the run goes on.
    if (const PreferencesResult prefs =
            ReadStartupPreferences(appDir, !catalogue.isEmpty(), &prefsFolder, &prefsProfile);
        !prefs.ok)
        std::fprintf(stderr, "reelwright-cli: %s\n", qPrintable(prefs.error));
    GeneralSettings general;
    ReadGeneralSettings(appDir, &general);
    o.renameChosen = parser.isSet(rename) || (!parser.isSet(overwrite) && !general.overwrite);

    if (parser.isSet(profile)) {
        const QString wanted = parser.value(profile);
        const int index = IndexOfCaption(catalogue, wanted);
        if (index < 0) {
            *text = QStringLiteral("unknown profile %1 (see --list-profiles)").arg(Quoted(wanted));
            return CliParse::UsageError;
        }
        o.profileName = catalogue.at(index);
    } else if (prefsProfile >= 0 && prefsProfile < catalogue.size()) {
        o.profileName = catalogue.at(prefsProfile);
    } else {
        *text = catalogue.isEmpty() ? QStringLiteral("no profiles in %1").arg(Quoted(ProfileDir(appDir)))
                                    : QStringLiteral("no profile chosen: give one with --profile");
        return CliParse::UsageError;
    }
    QString error;
    if (!ChooseProfileSwitches(ProfilePath(appDir, o.profileName), parser.values(set), &o.profile, &error)) {
        *text = error;
        return CliParse::UsageError;
    }

    const QString folder = parser.isSet(output) ? parser.value(output) : prefsFolder;
    if (const QString problem = OutputFolderProblem(folder); !problem.isEmpty()) {
        *text = problem;
        return CliParse::UsageError;
    }
    o.outputDir = EnsureBackslash(folder);

    if (o.inputs.isEmpty()) {
        *text = QStringLiteral("no inputs: name the files or folders to convert (see --help)");
        return CliParse::UsageError;
    }
    for (const QString& input : o.inputs) {
        const QFileInfo info(input);
        if (!info.exists()) {
            *text = QStringLiteral("input %1 does not exist").arg(Quoted(input));
            return CliParse::UsageError;
        }
        if (!info.isDir() && !IsSupported(input, InputExts())) {
            *text = QStringLiteral("input %1 is not of a type Reelwright converts (%2)")
                        .arg(Quoted(input), InputExts().join(QStringLiteral(" ")));
            return CliParse::UsageError;
        }
    }
    return CliParse::Run;
}
