/*
 * Turns the program's arguments into a CliOptions run, or into text for the caller to print, in
 * one pass over a QCommandLineParser. Help, version, the profile list and a profile's table are
 * answered first and end the parse. After them, options is filled in, and any value the command
 * line leaves open comes from the preferences and the stored profile choice that the window keeps
 * in appDir. Checks run in a fixed order: conflicting switches, jobs, clip times, crop, profile
 * and --set, output folder, then each input. The first failure puts its one-line reason in text
 * and returns UsageError, leaving options partly filled.
 */
#include "cli/clioptions.h"

#include "core/arguments/autocrop.h"
#include "core/probing/sourcecheck.h"
#include "core/profiles/catalogue.h"
#include "core/profiles/profile.h"
#include "core/settings/preferences.h"
#include "core/text/tasktext.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace {

// Wraps text in double quotes, with no escaping, so that names holding blanks stand out in
// messages.
QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

// "auto" or a number of simultaneous tasks; false for anything else.
bool ParseJobs(const QString& text, int* jobs) {
    // "auto" matches in any letter case and becomes kAutomaticTasks.
    if (text.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
        *jobs = kAutomaticTasks;
        return true;
    }
    bool ok = false;
    *jobs = text.toInt(&ok);
    // Only 1 to kMaxSimultaneousTasks pass, so "0", "-2" or "9x" give false; *jobs has been
    // written either way, and the caller gives up the options on false.
    return ok && *jobs >= 1 && *jobs <= kMaxSimultaneousTasks;
}

// Seconds of a time given as SS, MM:SS or HH:MM:SS, the last field with an optional fraction
// ("90", "1:30", "0:01:30.5"); -1 for anything else. Minutes and seconds after the first field are
// below 60.
double ClipTimeSeconds(const QString& text) {
    const QStringList fields = text.split(u':');
    // More than two colons cannot be SS, MM:SS or HH:MM:SS.
    if (fields.size() > 3)
        return -1;
    double total = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& field = fields.at(i);
        const bool last = i + 1 == fields.size();
        // Digits only (a fraction in the last field): no sign, no blanks, no exponent.
        const qsizetype dot = last ? field.indexOf(u'.') : -1;
        const qsizetype whole = dot < 0 ? field.size() : dot;
        // An empty field ("", "1::30", ":30"), a bare fraction (".5") or a trailing dot ("30.") is
        // refused.
        if (whole == 0 || (dot >= 0 && dot + 1 == field.size()))
            return -1;
        for (qsizetype k = 0; k < field.size(); ++k) {
            if (k != dot && !(field.at(k) >= u'0' && field.at(k) <= u'9'))
                return -1;
        }
        bool ok = false;
        const double value = field.toDouble(&ok);
        // Values above 1e9 are refused, and so is 60 or more in any field after the first; the
        // first field has no such bound, so "90:00" is 5400 seconds.
        if (!ok || value > 1e9 || (i > 0 && value >= 60))
            return -1;
        // Each field moves the total one unit up: "0:01:30.5" gives 0, then 0*60+1 = 1, then
        // 1*60+30.5 = 90.5 seconds.
        total = total * 60 + value;
    }
    return total;
}

// The parameters of a profile as a table: caption, value, and what --set takes.
QString ProfileTable(const QList<ProfileRow>& rows) {
    // Each column is as wide as its header or its longest entry, whichever is more, plus two
    // blanks; with a longest caption of "Video Size" (10 characters) the first column is 12 wide.
    qsizetype captionWidth = QStringLiteral("Caption").size();
    qsizetype valueWidth = QStringLiteral("Value").size();
    for (const ProfileRow& row : rows) {
        captionWidth = qMax(captionWidth, row.caption.size());
        valueWidth = qMax(valueWidth, row.value.size());
    }
    // leftJustified pads without cutting a longer text; the --set column comes last and is not
    // padded.
    const auto line = [&](const QString& caption, const QString& value, const QString& takes) {
        return caption.leftJustified(captionWidth + 2) + value.leftJustified(valueWidth + 2) + takes + u'\n';
    };
    QString text = line(QStringLiteral("Caption"), QStringLiteral("Value"), QStringLiteral("--set takes"));
    for (const ProfileRow& row : rows)
        text += line(row.caption, row.value, row.takes);
    return text;
}

// Why folder cannot take the outputs, or an empty text when it can.
QString OutputFolderProblem(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("output folder %1 does not exist").arg(Quoted(folder));
    if (!info.isDir())
        return QStringLiteral("output folder %1 is not a folder").arg(Quoted(folder));
    // access() asks for write permission to create outputs and search permission to reach them;
    // QFile::encodeName gives the name in the local 8-bit form the system call takes.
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
    const QCommandLineOption jobs(
        {QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("Tasks converted at the same time, 1 to %1, or \"auto\" (as many as keep the "
                       "processors busy). Default: the window's setting.")
            .arg(kMaxSimultaneousTasks),
        QStringLiteral("N"));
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
                                                "--set \"Video Size=1280x720\": a value of its list, or for "
                                                "a numeric one any value in the encoder's range "
                                                "(see --show-profile). Repeatable."),
                                 QStringLiteral("KEY=VALUE"));
    const QCommandLineOption start(QStringLiteral("start"),
                                   QStringLiteral("Converts each file from this time on (SS, MM:SS or HH:MM:SS[.s])."),
                                   QStringLiteral("TIME"));
    const QCommandLineOption end(QStringLiteral("end"),
                                 QStringLiteral("Converts each file up to this time (SS, MM:SS or HH:MM:SS[.s])."),
                                 QStringLiteral("TIME"));
    const QCommandLineOption crop(
        QStringLiteral("crop"),
        QStringLiteral("Crops each picture: auto (cuts the black bars found), none, or the rectangle W:H:X:Y."),
        QStringLiteral("auto|none|W:H:X:Y"));
    const QCommandLineOption list(QStringLiteral("list-profiles"),
                                  QStringLiteral("Lists the profiles and exits."));
    const QCommandLineOption show(QStringLiteral("show-profile"),
                                  QStringLiteral("Lists the parameters of a profile, their values and what "
                                                 "--set takes for each, and exits."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Prints the encoder command lines; converts nothing."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Reports every event as one JSON object a line."));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("Reports nothing but failures."));
    parser.addOptions({help, version, profile, output, jobs, rename, overwrite, recursive, set, start, end,
                       crop, list, show, dryRun, json, quiet});
    parser.addPositionalArgument(QStringLiteral("FILE|FOLDER"),
                                 QStringLiteral("Videos, or folders holding them."),
                                 QStringLiteral("FILE|FOLDER..."));

    // parse() rather than process(), so that errors and help come back as text for the caller to
    // print with its own exit status instead of the parser exiting.
    if (!parser.parse(arguments)) {
        *text = parser.errorText();
        return CliParse::UsageError;
    }
    // Help wins over every other option, then version, then the two listing options; none of the
    // checks below run for them.
    if (parser.isSet(help)) {
        *text = parser.helpText();
        return CliParse::Done;
    }
    if (parser.isSet(version)) {
        *text = QStringLiteral("reelwright-cli %1\n").arg(QStringLiteral(RW_VERSION));
        return CliParse::Done;
    }

    // The window's own list: shipped and user profiles, the user's first on a clash.
    const QStringList catalogue = Catalogue::Names(appDir);
    // An empty catalogue gives an empty text, so nothing is printed, not even a blank line.
    if (parser.isSet(list)) {
        *text = catalogue.isEmpty() ? QString() : catalogue.join(u'\n') + u'\n';
        return CliParse::Done;
    }
    if (parser.isSet(show)) {
        const int found = Catalogue::Find(catalogue, parser.value(show));
        if (found < 0) {
            *text = QStringLiteral("unknown profile %1 (see --list-profiles)").arg(Quoted(parser.value(show)));
            return CliParse::UsageError;
        }
        QList<ProfileRow> rows;
        // When DescribeProfile fails, text keeps whatever DescribeProfile left in it; on success
        // the table replaces it.
        if (!DescribeProfile(ProfilePath(appDir, catalogue.at(found)), &rows, text))
            return CliParse::UsageError;
        *text = ProfileTable(rows);
        return CliParse::Done;
    }

    // From here options is filled in step by step; on UsageError it is left partly filled.
    CliOptions& o = *options;
    o.appDir = appDir;
    o.encoderPath = appDir + QStringLiteral("wmaspi.dll");

    // Both together are refused; either one alone overrides the window's overwrite setting below.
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
    GeneralSettings general;
    // A preferences file that cannot be read leaves the defaults: said once, and the run goes on.
    if (const PreferencesResult prefs = ReadGeneralSettings(appDir, &general); !prefs.ok)
        std::fprintf(stderr, "reelwright-cli: %s\n", qPrintable(prefs.error));
    const QString prefsFolder = general.outputPath;
    // With --rename new outputs are renamed, with --overwrite they are not, and with neither the
    // window's overwrite setting decides: overwrite off means rename.
    o.renameChosen = parser.isSet(rename) || (!parser.isSet(overwrite) && !general.overwrite);
    // The window's number of tasks is the default; ParseJobs replaces it only when --jobs is
    // given.
    o.jobs = general.simultaneousTasks;
    if (parser.isSet(jobs) && !ParseJobs(parser.value(jobs), &o.jobs)) {
        *text = QStringLiteral("--jobs %1: expected a number from 1 to %2, or auto")
                    .arg(parser.value(jobs))
                    .arg(kMaxSimultaneousTasks);
        return CliParse::UsageError;
    }
    // Start and end go through the same check; an unset option has an empty value, which
    // ClipTimeSeconds refuses, so the error is raised only when the option was given.
    for (const QCommandLineOption* option : {&start, &end}) {
        const QString value = parser.value(*option);
        const double seconds = ClipTimeSeconds(value);
        if (parser.isSet(*option) && seconds < 0) {
            *text = QStringLiteral("--%1 %2: expected a time as SS, MM:SS or HH:MM:SS, such as 90, 1:30 "
                                   "or 00:01:30.5")
                        .arg(option->names().constFirst(), Quoted(value));
            return CliParse::UsageError;
        }
        // The window's time text from here on.
        if (parser.isSet(*option))
            (option == &start ? o.clipStart : o.clipEnd) = SecondsToTime(seconds);
    }
    // The times are compared after the round trip through the window's time text, so the check
    // sees what the run will use; equal times are refused too, as in --start 90 --end 1:30.
    if (parser.isSet(start) && parser.isSet(end) && TimeToSeconds(o.clipEnd) <= TimeToSeconds(o.clipStart)) {
        *text =
            QStringLiteral("--end %1 is not after --start %2")
                .arg(Quoted(parser.value(end)), Quoted(parser.value(start)));
        return CliParse::UsageError;
    }

    // Without --crop the field stays empty; a given value for which NormalizeCropChoice returns an
    // empty text is refused.
    if (parser.isSet(crop)) {
        o.crop = NormalizeCropChoice(parser.value(crop));
        if (o.crop.isEmpty()) {
            *text = QStringLiteral("--crop %1: expected auto, none or a rectangle W:H:X:Y such as 1920:800:0:140")
                        .arg(Quoted(parser.value(crop)));
            return CliParse::UsageError;
        }
    }

    StoredProfileChoice stored;
    ReadProfileChoice(appDir, &stored);
    // An explicit --profile is looked up by name; otherwise the choice stored for the window is
    // resolved by its name and index against the same catalogue.
    const int chosen = parser.isSet(profile) ? Catalogue::Find(catalogue, parser.value(profile))
                                             : Catalogue::ChosenIndex(catalogue, stored.name, stored.index);
    // An unknown explicit name gets its own message, ahead of the general one below.
    if (parser.isSet(profile) && chosen < 0) {
        *text = QStringLiteral("unknown profile %1 (see --list-profiles)").arg(Quoted(parser.value(profile)));
        return CliParse::UsageError;
    }
    // With no usable choice, the message tells an empty profile folder apart from a catalogue in
    // which nothing is chosen.
    if (chosen >= 0) {
        o.profileName = catalogue.at(chosen);
    } else {
        *text = catalogue.isEmpty() ? QStringLiteral("no profiles in %1").arg(Quoted(ProfileDir(appDir)))
                                    : QStringLiteral("no profile chosen: give one with --profile");
        return CliParse::UsageError;
    }
    QString error;
    // Every --set value, in the order given, goes to ChooseProfileSwitches with the chosen
    // profile's file, which fills o.profile or gives the reason it cannot.
    if (!ChooseProfileSwitches(ProfilePath(appDir, o.profileName), parser.values(set), &o.profile, &error)) {
        *text = error;
        return CliParse::UsageError;
    }

    // --output replaces the window's folder; either one must exist, be a folder and be writable.
    const QString folder = parser.isSet(output) ? parser.value(output) : prefsFolder;
    if (const QString problem = OutputFolderProblem(folder); !problem.isEmpty()) {
        *text = problem;
        return CliParse::UsageError;
    }
    o.outputDir = EnsureBackslash(folder);

    // Inputs are checked last, so a bad option is reported even when no input is named.
    if (o.inputs.isEmpty()) {
        *text = QStringLiteral("no inputs: name the files or folders to convert (see --help)");
        return CliParse::UsageError;
    }
    // Inputs are checked in the order given and the first bad one ends the parse; duplicates are
    // not removed here.
    for (const QString& input : o.inputs) {
        const QFileInfo info(input);
        // The name check comes before the existence check, so such an input gets this message
        // instead of "does not exist".
        if (ClassifySource(input) == SourceKind::Unrepresentable) {
            *text =
                QStringLiteral("input %1: its name is not valid UTF-8 and cannot be represented; rename it")
                    .arg(Quoted(input));
            return CliParse::UsageError;
        }
        if (!info.exists()) {
            *text = QStringLiteral("input %1 does not exist").arg(Quoted(input));
            return CliParse::UsageError;
        }
        // Folders pass without their contents being looked at; a file must pass IsSupported
        // against InputExts(), which the message lists.
        if (!info.isDir() && !IsSupported(input, InputExts())) {
            *text = QStringLiteral("input %1 is not of a type Reelwright converts (%2)")
                        .arg(Quoted(input), InputExts().join(QStringLiteral(" ")));
            return CliParse::UsageError;
        }
    }
    // Run means every check passed and options is complete.
    return CliParse::Run;
}
