/*
 * Reads and writes the preferences INI file through TNewInifile, with one open, use and close for
 * each function. The read functions note whether the file existed before opening it, so that
 * closeAfterRead can report success for a missing file. The write functions first make the
 * configuration folder. They then write Output Path, followed by writeFlags' keys in one fixed
 * order, and report what the store's Close() says. Folder paths and the profile name pass through
 * folderToIni and folderFromIni, so a "[" survives the INI format.
 */
#include "core/settings/preferences.h"

#include "core/files/newinifile.h"
#include "core/files/ownfile.h"
#include "core/files/userfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <limits>

namespace {

const QString kMain = QStringLiteral("Main");
const QString kDefault = QStringLiteral("Default");
const QString kOutputPath = QStringLiteral("Output Path");
const QString kProfile = QStringLiteral("Profile");
const QString kProfileName = QStringLiteral("Profile Name");
const QString kSynMode = QStringLiteral("Syn Mode");
const QString kOpenDir = QStringLiteral("Auto Open Dir");
const QString kExit = QStringLiteral("Auto Exit");
const QString kTurnoff = QStringLiteral("Auto Turn Off");
const QString kOverwrite = QStringLiteral("Overwrite");
const QString kSimultaneousTasks = QStringLiteral("Simultaneous Tasks");
const QString kIncludeSubfolders = QStringLiteral("Include Subfolders");

// The INI format ends a section at any "[", so a folder named with one would be read back cut short
// (often as an existing parent folder). The stored text carries "[" as "%5B" and "%" as "%25".
QString folderToIni(const QString& folder) {
    // "%" is replaced first; otherwise the "%" of each new "%5B" would itself become "%25". For
    // example, "C:/50%[x]/" is stored as "C:/50%255Bx]/".
    QString text = folder;
    return text.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('['), QLatin1String("%5B"));
}

// Decodes in one left-to-right scan: "%5B" (either case) becomes "[", "%25" becomes "%", and any
// other "%" is kept as it is. "%255B" decodes to "%5B", not "[", because the scan resumes after
// the consumed "25".
QString folderFromIni(const QString& text) {
    QString folder;
    folder.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Near the end of the text the view is shorter than two characters, so a trailing "%" or
        // "%5" is copied unchanged.
        const QStringView code = QStringView(text).mid(i + 1, 2);
        if (text.at(i) == u'%' && code.compare(QLatin1String("5B"), Qt::CaseInsensitive) == 0) {
            folder += QLatin1Char('[');
            i += 2;
        } else if (text.at(i) == u'%' && code == QLatin1String("25")) {
            folder += QLatin1Char('%');
            i += 2;
        } else {
            folder += text.at(i);
        }
    }
    return folder;
}

// A write first makes the folder that holds the file (the user's configuration folder on a first run).
bool ensureFolder(const QString& appDir, PreferencesResult* result) {
    QString error;
    if (UserFiles::EnsureDir(UserFiles::ConfigDir(appDir), &error))
        return true;
    result->ok = false;
    result->error = error;
    return false;
}

// The outcome of the whole use is what Close() reports, with the store's error text when it fails.
PreferencesResult closeStore(TNewInifile& ini) {
    PreferencesResult result;
    result.ok = ini.Close();
    if (!result.ok)
        result.error = ini.error();
    return result;
}

// A read writes nothing; only a file that exists and cannot be read makes it fail.
PreferencesResult closeAfterRead(TNewInifile& ini, bool existed) {
    PreferencesResult result = closeStore(ini);
    // When the file did not exist before opening, any Close() failure is dropped and the read
    // counts as a success with the defaults.
    if (!existed)
        result = {};
    return result;
}

PreferencesResult readSection(const QString& appDir, const QString& section, bool openDirDefault,
                              GeneralSettings* out) {
    const QString path = PreferencesFilePath(appDir);
    // Checked before the store opens the path, so the result reflects the file as it was before
    // this call.
    const bool existed = QFileInfo::exists(path);
    TNewInifile ini(path, OwnFile::kPreferencesCap);
    // The default is encoded too, so folderFromIni yields the plain folder whether the value came
    // from the file or from the default.
    out->outputPath = folderFromIni(ini.ReadString(section, kOutputPath, folderToIni(DefaultOutputFolder())));
    out->synMode = ini.ReadInteger(section, kSynMode, 0);
    out->openDir = ini.ReadBool(section, kOpenDir, openDirDefault);
    out->exit = ini.ReadBool(section, kExit, false);
    out->turnoff = ini.ReadBool(section, kTurnoff, false);
    out->overwrite = ini.ReadBool(section, kOverwrite, true);
    // An out-of-range number, such as 20 or -3, becomes 8 or 0.
    out->simultaneousTasks =
        qBound(kAutomaticTasks, ini.ReadInteger(section, kSimultaneousTasks, kAutomaticTasks),
               kMaxSimultaneousTasks);
    out->includeSubfolders = ini.ReadBool(section, kIncludeSubfolders, false);
    return closeAfterRead(ini, existed);
}

// The keys after Output Path, in the order both savers write them.
void writeFlags(TNewInifile& ini, const GeneralSettings& settings) {
    ini.WriteInteger(kMain, kSynMode, settings.synMode);
    ini.WriteBool(kMain, kOpenDir, settings.openDir);
    ini.WriteBool(kMain, kExit, settings.exit);
    ini.WriteBool(kMain, kTurnoff, settings.turnoff);
    ini.WriteBool(kMain, kOverwrite, settings.overwrite);
    // Written once it differs from the default, and from then on, so a file of a user who never
    // changed it keeps the keys it always had.
    const QString absent = QStringLiteral("\x01");
    // Once the key exists, it keeps being written: a user who sets 4 and later goes back to
    // automatic gets "0" stored, and the key stays.
    if (settings.simultaneousTasks != kAutomaticTasks ||
        ini.ReadString(kMain, kSimultaneousTasks, absent) != absent)
        ini.WriteInteger(kMain, kSimultaneousTasks, settings.simultaneousTasks);
    if (settings.includeSubfolders || ini.ReadString(kMain, kIncludeSubfolders, absent) != absent)
        ini.WriteBool(kMain, kIncludeSubfolders, settings.includeSubfolders);
}

} // namespace

QString PreferencesFilePath(const QString& appDir) {
    return UserFiles::ConfigDir(appDir) + QStringLiteral("Preferences.ini");
}

QString DefaultOutputFolder() {
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The Movies location is used only when it names an existing folder; otherwise the home folder
    // is used. Either way the result ends in "/".
    const QString folder = !videos.isEmpty() && QFileInfo(videos).isDir() ? videos : QDir::homePath();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString ReadVersionText(const QString& appDir, QString* error) {
    // Only read: the program folder of an installed program is not the user's to write, and nothing
    // ever writes this key.
    const QString path = appDir + QStringLiteral("Preferences.ini");
    // The store is const and only read; its error is taken right after opening, before the key is
    // read.
    const TNewInifile ini(path, OwnFile::kPreferencesCap);
    if (error)
        *error = ini.error();
    return ini.ReadString(kMain, QStringLiteral("Version"), QStringLiteral("2.5"));
}

PreferencesResult ReadGeneralSettings(const QString& appDir, GeneralSettings* out) {
    // Only this difference separates the two sections' reads: Auto Open Dir defaults to true in
    // "Main" and to false in "Default".
    return readSection(appDir, kMain, true, out);
}

PreferencesResult ReadDefaultSettings(const QString& appDir, GeneralSettings* out) {
    return readSection(appDir, kDefault, false, out);
}

PreferencesResult WriteGeneralSettings(const QString& appDir, const GeneralSettings& settings) {
    PreferencesResult failed;
    if (!ensureFolder(appDir, &failed))
        return failed;
    TNewInifile ini(PreferencesFilePath(appDir), OwnFile::kPreferencesCap);
    ini.WriteString(kMain, kOutputPath, folderToIni(settings.outputPath));
    writeFlags(ini, settings);
    return closeStore(ini);
}

PreferencesResult ReadStartupPreferences(const QString& appDir, bool haveProfiles, QString* outputPath,
                                         int* profileIndex) {
    const QString path = PreferencesFilePath(appDir);
    const bool existed = QFileInfo::exists(path);
    TNewInifile ini(path, OwnFile::kPreferencesCap);
    *outputPath = folderFromIni(ini.ReadString(kMain, kOutputPath, folderToIni(DefaultOutputFolder())));
    if (haveProfiles)
        *profileIndex = ini.ReadInteger(kMain, kProfile, *profileIndex);
    return closeAfterRead(ini, existed);
}

PreferencesResult ReadProfileChoice(const QString& appDir, StoredProfileChoice* out) {
    const QString path = PreferencesFilePath(appDir);
    const bool existed = QFileInfo::exists(path);
    TNewInifile ini(path, OwnFile::kPreferencesCap);
    const QString absent = QStringLiteral("\x01");
    *out = {};
    // Only a present name is decoded and kept; a stored empty name stays an empty string, which is
    // not the same as no name.
    if (const QString name = ini.ReadString(kMain, kProfileName, absent); name != absent)
        out->name = folderFromIni(name);
    // ReadInteger returns this default for a key that is absent or not a number, and then
    // out->index stays empty.
    constexpr int kNoNumber = std::numeric_limits<int>::min();
    if (const int index = ini.ReadInteger(kMain, kProfile, kNoNumber); index != kNoNumber)
        out->index = index;
    return closeAfterRead(ini, existed);
}

PreferencesResult WritePreferences(const QString& appDir, int profileIndex, const GeneralSettings& settings,
                                   const std::optional<QString>& profileName) {
    PreferencesResult failed;
    if (!ensureFolder(appDir, &failed))
        return failed;
    TNewInifile ini(PreferencesFilePath(appDir), OwnFile::kPreferencesCap);
    // Profile comes first, then Profile Name (when given, encoded like a folder), then the same
    // keys that WriteGeneralSettings writes.
    ini.WriteInteger(kMain, kProfile, profileIndex);
    if (profileName)
        ini.WriteString(kMain, kProfileName, folderToIni(*profileName)); // a name may hold "[" too
    ini.WriteString(kMain, kOutputPath, folderToIni(settings.outputPath));
    writeFlags(ini, settings);
    return closeStore(ini);
}
