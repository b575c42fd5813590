/*
 * Lists the input files of a folder and, when asked, of its subfolders, and reads list files of
 * input paths. Walk reports each matching file together with its subfolder path relative to the
 * starting folder, giving files before subfolders, each group sorted. A set of canonical paths
 * shared by the whole walk keeps a link or junction from entering a folder twice or looping.
 * ParseInputList turns a byte list into one UTF-8 entry per non-empty line.
 */
#include "core/tasks/inputwalk.h"

#include "core/files/ownfile.h"
#include "core/text/tasktext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

void SortNames(QStringList& names) {
    // The order ignores case, with ties broken by exact comparison, so "A.mkv" always sorts before
    // "a.mkv".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

void Walk(const QString& folder, const QString& subfolder, bool recursive, QSet<QString>& walked,
          const std::function<void(const QString&, const QString&)>& found,
          const std::function<void(const QString&)>& entered) {
    if (entered)
        entered(folder);
    const QDir dir(folder);
    // Static, so the patterns are built once, on the first walk, and kept for every later walk.
    static const QStringList patterns = InputMask().split(u';', Qt::SkipEmptyParts);
    // Hidden entries are left out by not asking for them; name filters ignore case.
    QStringList names = dir.entryList(patterns, QDir::Files | QDir::System, QDir::NoSort);
    SortNames(names);
    const QString base = EnsureBackslash(folder);
    for (const QString& name : names)
        found(base + name, subfolder);
    // Freed before descending, so a deep tree does not hold every level's file list at once.
    names.clear();
    if (!recursive)
        return;
    QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    SortNames(folders);
    for (const QString& name : folders) {
        // An empty canonical path, as for a folder that no longer exists, is skipped.
        const QString canonical = QFileInfo(base + name).canonicalFilePath();
        if (canonical.isEmpty() || walked.contains(canonical))
            continue;
        walked.insert(canonical);
        // The subfolder path grows one level at a time, for example "" to "a/" to "a/b/".
        Walk(base + name, subfolder + name + u'/', recursive, walked, found, entered);
    }
}

} // namespace

void WalkInputFolder(const QString& folder, bool recursive,
                     const std::function<void(const QString& path, const QString& subfolder)>& found,
                     const std::function<void(const QString& folder)>& entered) {
    QSet<QString> walked;
    // The starting folder is marked as walked, so a link inside it that points back to it is not
    // entered.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty())
        walked.insert(canonical);
    Walk(folder, QString(), recursive, walked, found, entered);
}

QStringList ReadInputList(const QString& path, QString* error) {
    // Cleared first, so an empty *error means the read succeeded, even when the list has no
    // entries.
    error->clear();
    const OwnFile::Read read = OwnFile::ReadAtMost(path, OwnFile::kInputListCap);
    if (!read.ok()) {
        *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + read.reason;
        return {};
    }
    return ParseInputList(read.bytes);
}

QStringList ParseInputList(const QByteArray& bytes) {
    QStringList entries;
    // Line by line, so that no copy of the whole text is made beside the entries.
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        qsizetype last = end;
        // A "\r" before "\n" is dropped. Empty lines, including bare "\r\n", yield no entry, and a
        // last line without "\n" is still taken.
        if (last > from && bytes.at(last - 1) == '\r')
            --last;
        if (last > from)
            entries.append(QString::fromUtf8(bytes.constData() + from, last - from));
        // Past the last "\n", from moves beyond the data and the loop ends.
        from = end + 1;
    }
    return entries;
}
