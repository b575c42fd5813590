/*
 * Reads and writes the settings kept in the preferences INI file. Each public function opens one
 * TNewInifile on PreferencesFilePath, reads or writes its keys, and closes it through closeStore
 * or closeAfterRead. Output Path is passed through folderToIni when written and folderFromIni when
 * read. The flag keys share readSection and writeFlags. Reads take section "Main" or "Default",
 * while writes go only to "Main".
 */
#include "settings/preferences.h"

#include "profiles/newinifile.h"

#include <QFileInfo>

namespace {

const QString kMain = QStringLiteral("Main");
const QString kDefault = QStringLiteral("Default");
const QString kOutputPath = QStringLiteral("Output Path");
const QString kProfile = QStringLiteral("Profile");
const QString kSynMode = QStringLiteral("Syn Mode");
const QString kOpenDir = QStringLiteral("Auto Open Dir");
const QString kExit = QStringLiteral("Auto Exit");
const QString kTurnoff = QStringLiteral("Auto Turn Off");
const QString kOverwrite = QStringLiteral("Overwrite");

// The INI format ends a section at any "[", so a folder named with one would be read back cut short
// (often as an existing parent folder). The stored text carries "[" as "%5B" and "%" as "%25".
QString folderToIni(const QString& folder) {
    QString text = folder;
    // '%' is escaped first, so a literal "%5B" in a folder becomes "%255B" and is not read back as
    // '['; "/v/[new] 100%/" is stored as "/v/%5Bnew] 100%25/".
    return text.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('['), QLatin1String("%5B"));
}

QString folderFromIni(const QString& text) {
    QString folder;
    folder.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Near the end, mid yields fewer than two characters, so a trailing '%' matches neither
        // code and is copied as it is.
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
    // A file that was absent reports success, whatever Close returned.
    if (!existed)
        result = {};
    return result;
}

PreferencesResult readSection(const QString& appDir, const QString& section, bool openDirDefault,
                              GeneralSettings* out) {
    const QString path = PreferencesFilePath(appDir);
    // Taken before the store is opened, so it reflects the file as it stood before this read.
    const bool existed = QFileInfo::exists(path);
    TNewInifile ini(path);
    // The default is encoded too, so decoding gives back appDir unchanged even when it contains
    // '[' or '%'.
    out->outputPath = folderFromIni(ini.ReadString(section, kOutputPath, folderToIni(appDir)));
    out->synMode = ini.ReadInteger(section, kSynMode, 0);
    // Auto Open Dir is the only key whose default differs between sections: true for Main, false
    // for Default.
    out->openDir = ini.ReadBool(section, kOpenDir, openDirDefault);
    out->exit = ini.ReadBool(section, kExit, false);
    out->turnoff = ini.ReadBool(section, kTurnoff, false);
    out->overwrite = ini.ReadBool(section, kOverwrite, true);
    return closeAfterRead(ini, existed);
}

// The keys after Output Path, in the order both savers write them.
void writeFlags(TNewInifile& ini, const GeneralSettings& settings) {
    ini.WriteInteger(kMain, kSynMode, settings.synMode);
    ini.WriteBool(kMain, kOpenDir, settings.openDir);
    ini.WriteBool(kMain, kExit, settings.exit);
    ini.WriteBool(kMain, kTurnoff, settings.turnoff);
    ini.WriteBool(kMain, kOverwrite, settings.overwrite);
}

} // namespace

QString PreferencesFilePath(const QString& appDir) {
    return appDir + QStringLiteral("Preferences.ini");
}

PreferencesResult ReadGeneralSettings(const QString& appDir, GeneralSettings* out) {
    return readSection(appDir, kMain, true, out);
}

PreferencesResult ReadDefaultSettings(const QString& appDir, GeneralSettings* out) {
    return readSection(appDir, kDefault, false, out);
}

PreferencesResult WriteGeneralSettings(const QString& appDir, const GeneralSettings& settings) {
    TNewInifile ini(PreferencesFilePath(appDir));
    ini.WriteString(kMain, kOutputPath, folderToIni(settings.outputPath));
    writeFlags(ini, settings);
    return closeStore(ini);
}

PreferencesResult ReadStartupPreferences(const QString& appDir, bool haveProfiles, QString* outputPath,
                                         int* profileIndex) {
    const QString path = PreferencesFilePath(appDir);
    const bool existed = QFileInfo::exists(path);
    TNewInifile ini(path);
    *outputPath = folderFromIni(ini.ReadString(kMain, kOutputPath, folderToIni(appDir)));
    // Otherwise *profileIndex keeps whatever the caller put there.
    if (haveProfiles)
        *profileIndex = ini.ReadInteger(kMain, kProfile, 0);
    return closeAfterRead(ini, existed);
}

PreferencesResult WritePreferences(const QString& appDir, int profileIndex, const GeneralSettings& settings) {
    TNewInifile ini(PreferencesFilePath(appDir));
    ini.WriteInteger(kMain, kProfile, profileIndex);
    ini.WriteString(kMain, kOutputPath, folderToIni(settings.outputPath));
    writeFlags(ini, settings);
    return closeStore(ini);
}
