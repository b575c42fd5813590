#include "core/files/userfiles.h"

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
    return QFileInfo(prefs).isFile() && ::access(QFile::encodeName(appDir).constData(), W_OK) == 0 &&
           ::access(QFile::encodeName(prefs).constData(), W_OK) == 0;
}

QString XdgBase(const char* variable, const QString& fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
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

namespace {

// Makes folder (private from the start, so nobody can enter it between making and checking) when
// missing, then checks that it is a folder of this user's that nobody else may enter. The reason it
// cannot be used, empty when it can. A link is refused unless follow is set.
QString PrivateFolder(const QString& folder, bool follow, bool othersMayEnter, QString* error) {
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno == ENOENT) {
        if (!EnsureDir(folder, error))
            return error ? *error : QStringLiteral("cannot be made");
        ::chmod(native.constData(), 0700);
    }
    struct stat info {};
    const int statResult = follow ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    if (statResult != 0 || !S_ISDIR(info.st_mode))
        return QStringLiteral("not a folder");
    if (info.st_uid != ::getuid())
        return QStringLiteral("it belongs to another user");
    if (!othersMayEnter && (info.st_mode & 077) != 0)
        return QStringLiteral("others may enter it");
    return {};
}

} // namespace

QString RuntimeDir(QString* error, QString* notice) {
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        const QString folder = QDir::cleanPath(value);
        const QString reason = PrivateFolder(folder, true, true, error);
        if (reason.isEmpty())
            return withSlash(folder);
        if (error)
            *error = QStringLiteral("Cannot use %1: %2").arg(QDir::toNativeSeparators(folder), reason);
        return {};
    }
    // The usual place lies in a folder everyone may write, so its owner and rights are checked: a
    // folder (or a link) another user put there could hand this user's sockets to that user, and a
    // folder that user keeps could shut this user's windows out. Then the user's cache folder, which
    // nobody else can write, takes its place.
    const QString shared = QDir::tempPath() + QStringLiteral("/reelwright-%1").arg(::getuid());
    const QString sharedReason = PrivateFolder(shared, false, false, nullptr);
    if (sharedReason.isEmpty())
        return withSlash(shared);
    const QString own =
        XdgBase("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("reelwright/run");
    const QString ownReason = PrivateFolder(own, false, false, nullptr);
    if (ownReason.isEmpty()) {
        if (notice)
            *notice = QStringLiteral("%1 cannot be used (%2), so Reelwright keeps its socket in %3 instead.")
                          .arg(QDir::toNativeSeparators(shared), sharedReason, QDir::toNativeSeparators(own));
        return withSlash(own);
    }
    if (error)
        *error = QStringLiteral("Cannot use %1: %2; nor %3: %4")
                     .arg(QDir::toNativeSeparators(shared), sharedReason, QDir::toNativeSeparators(own),
                          ownReason);
    return {};
}

} // namespace UserFiles
