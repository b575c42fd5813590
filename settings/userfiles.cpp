/*
 * Decides where the program keeps its files: beside the program when it runs portable, and
 * otherwise under the XDG config, data and state bases with a "reelwright/" subfolder. IsPortable
 * makes that choice on every call, from whether Preferences.ini in appDir exists and can be
 * written. EnsureDir creates folders and reports the system's reason on failure. RuntimeDir finds
 * a per-user folder and refuses one this user does not own.
 */
#include "settings/userfiles.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace UserFiles {

namespace {

const QString kProgram = QStringLiteral("reelwright/");

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

bool IsPortable(const QString& appDir) {
    const QString prefs = withSlash(appDir) + QStringLiteral("Preferences.ini");
    // Portable needs Preferences.ini to exist as a file and both it and appDir to be writable by
    // this process; a read-only copy uses the XDG folders instead.
    return QFileInfo(prefs).isFile() && ::access(QFile::encodeName(appDir).constData(), W_OK) == 0 &&
           ::access(QFile::encodeName(prefs).constData(), W_OK) == 0;
}

QString XdgBase(const char* variable, const QString& fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    // A relative value is ignored: XDG_CONFIG_HOME="cfg" falls back to home + "/.config/".
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return withSlash(QDir::cleanPath(value));
    return withSlash(QDir::homePath() + QLatin1Char('/') + fallbackBelowHome);
}

QString ConfigDir(const QString& appDir) {
    if (IsPortable(appDir))
        return withSlash(appDir);
    return XdgBase("XDG_CONFIG_HOME", QStringLiteral(".config")) + kProgram;
}

QString UserProfileDir(const QString& appDir) {
    if (IsPortable(appDir))
        return withSlash(appDir) + QStringLiteral("Profiles/");
    return XdgBase("XDG_DATA_HOME", QStringLiteral(".local/share")) + kProgram + QStringLiteral("Profiles/");
}

QString StateDir(const QString& appDir) {
    if (IsPortable(appDir))
        return withSlash(appDir);
    return XdgBase("XDG_STATE_HOME", QStringLiteral(".local/state")) + kProgram;
}

bool EnsureDir(const QString& folder, QString* error) {
    if (QFileInfo(folder).isDir())
        return true;
    // The system's own reason (permission, read-only file system, a file in the way) is the one
    // worth showing.
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), code);
    // Success needs both no error code and a folder at the path afterwards; when no code was set,
    // the reason falls back to "a file of that name is in the way".
    if (!code && QFileInfo(folder).isDir())
        return true;
    if (error) {
        QString reason = code ? QString::fromLocal8Bit(code.message().c_str())
                              : QStringLiteral("a file of that name is in the way");
        if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
            reason = QStringLiteral("a file of that name is in the way");
        *error = QStringLiteral("Cannot create %1: %2").arg(QDir::toNativeSeparators(folder), reason);
    }
    return false;
}

QString RuntimeDir(QString* error) {
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool fromXdg = !value.isEmpty() && QDir::isAbsolutePath(value);
    // The fallback lies in a folder everyone may write, so its owner and rights are checked below: a
    // folder (or a link) another user put there could hand this user's sockets to that user.
    const QString folder = fromXdg ? QDir::cleanPath(value)
                                   : QDir::tempPath() + QStringLiteral("/reelwright-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(folder);
    // Private from the start, so nobody can enter it between making and checking.
    if (::mkdir(native.constData(), 0700) != 0 && errno == ENOENT) {
        if (!EnsureDir(folder, error))
            return {};
        ::chmod(native.constData(), 0700);
    }
    struct stat info {};
    QString reason;
    // lstat for the fallback, so a symbolic link there counts as not a folder instead of being
    // followed.
    const int statResult = fromXdg ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    // Group and other permission bits are checked only for the fallback; an XDG folder only has to
    // be a folder owned by this user.
    if (statResult != 0 || !S_ISDIR(info.st_mode))
        reason = QStringLiteral("not a folder");
    else if (info.st_uid != ::getuid())
        reason = QStringLiteral("it belongs to another user");
    else if (!fromXdg && (info.st_mode & 077) != 0)
        reason = QStringLiteral("others may enter it");
    if (reason.isEmpty())
        return withSlash(folder);
    if (error)
        *error = QStringLiteral("Cannot use %1: %2").arg(QDir::toNativeSeparators(folder), reason);
    return {};
}

} // namespace UserFiles
