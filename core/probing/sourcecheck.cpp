/*
 * Sorts a path given as a source into one SourceKind and lists a folder's entries whose names the
 * program's text cannot hold. ClassifySource checks the byte length first, so an overlong path
 * never reaches the file system. UnrepresentableNames reads raw entry bytes with opendir and
 * readdir and keeps those whose decode and re-encode through the system's encoding does not give
 * the same bytes back.
 */
#include "core/probing/sourcecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>

// Each UTF-16 unit encodes to between one and three bytes: 5000 units is too long at once, 1365
// units (4095 bytes at most) never is, and only something like 2000 units (6000 bytes at most) is
// encoded to be measured.
bool PathTooLong(const QString& path) {
    // A UTF-16 unit takes one to three bytes; only the lengths in between need the encoding.
    if (path.size() > kMaxPathBytes)
        return true;
    return path.size() * 3 > kMaxPathBytes && QFile::encodeName(path).size() > kMaxPathBytes;
}

SourceKind ClassifySource(const QString& path) {
    if (PathTooLong(path))
        return SourceKind::TooLong;
    const QFileInfo info(path);
    if (info.isFile())
        return SourceKind::File;
    if (info.isDir())
        return SourceKind::Folder;
    if (info.exists())
        return SourceKind::NotRegular;
    // Bytes that did not decode became replacement marks; such a text names no file.
    if (path.contains(QChar::ReplacementCharacter))
        return SourceKind::Unrepresentable;
    return SourceKind::Missing;
}

QStringList UnrepresentableNames(const QString& folder, const QStringList& patterns) {
    QList<QRegularExpression> matchers;
    for (const QString& pattern : patterns)
        matchers.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                           QRegularExpression::CaseInsensitiveOption));
    QStringList names;
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw.startsWith('.'))
            continue;
        const QString name = QFile::decodeName(raw);
        // A name that survives the round trip unchanged can be named by a QString path, so it is
        // skipped.
        if (QFile::encodeName(name) == raw)
            continue;
        for (const QRegularExpression& matcher : matchers) {
            if (matcher.match(name).hasMatch()) {
                names.append(name);
                break;
            }
        }
    }
    closedir(dir);
    // readdir returns entries in no fixed order; sorting makes the list stable.
    names.sort(Qt::CaseInsensitive);
    return names;
}
