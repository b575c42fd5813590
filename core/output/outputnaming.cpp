/*
 * Chooses the output names of a run and puts finished outputs in place. OutputNaming keeps two
 * PathSets: the run's sources and the targets already given out. targetFor checks each candidate
 * against both and against the disk, then claims the one it returns, so reset comes before a run's
 * first targetFor. The encoder writes to a hidden name from TempOutputPath, and MoveIntoPlace then
 * moves that file onto the target.
 */
#include "core/output/outputnaming.h"

#include "core/output/trash.h"
#include "core/text/tasktext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The spellings a path is known by: its cleaned absolute text, and the text with links, "." and
// ".." resolved (the whole path when it exists, else its folder). Letter case is folded, since
// names that differ only in case count as one.
QStringList PathKeys(const QString& path) {
    QStringList keys;
    if (path.isEmpty())
        return keys;
    const QFileInfo info(path);
    keys << QDir::cleanPath(info.absoluteFilePath()).toCaseFolded();
    // canonicalFilePath is empty for a path that does not exist yet; then the existing folder is
    // resolved and the name appended, so a planned target reached through a link still matches.
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) {
        const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (!dir.isEmpty())
            canonical = dir + u'/' + info.fileName();
    }
    if (!canonical.isEmpty())
        keys << canonical.toCaseFolded();
    return keys;
}

// Device and inode of an existing file, so that hard links count as the same file.
bool FileId(const QString& path, std::pair<quint64, quint64>& id) {
    struct stat st;
    // stat follows symbolic links, so a link and its target share one id.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    id = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

const QString kTempMarker = QStringLiteral(".partial-");
constexpr int kTagLength = 8;

} // namespace

bool IsSameFile(const QString& a, const QString& b) {
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    PathSet set;
    set.insert(a);
    return set.contains(b);
}

int FileNameLimit(const QString& folder) {
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    // pathconf gives -1 on error or when there is no limit; a reported limit is capped at 4096.
    if (limit > 0)
        return int(qMin(limit, 4096L));
    return 255;
}

QString TempOutputPath(const QString& target) {
    const QFileInfo info(target);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 marks a hidden name, not an extension: ".bashrc" keeps its whole name as
    // base and gets no extension.
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    QString base = dot > 0 ? name.left(dot) : name;
    const QString dir = EnsureBackslash(info.path());
    const int limit = FileNameLimit(info.path());
    // What the pattern adds: "." before, ".partial-" and the tag after.
    const qsizetype fixed = QFile::encodeName(u'.' + kTempMarker + QStringLiteral("xxxxxxxx") + ext).size();
    while (!base.isEmpty() && fixed + QFile::encodeName(base).size() > limit) {
        base.chop(1);
        // Dropping a low surrogate leaves its high half at the end; that goes too, so no character
        // is split.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (;;) {
        QString tag;
        for (int i = 0; i < kTagLength; ++i)
            tag += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
        const QString path = dir + u'.' + base + kTempMarker + tag + ext;
        // A dangling link counts as taken, and a clash just draws another tag from 36 characters
        // over 8 places.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
}

bool IsTempOutputName(const QString& fileName) {
    // The dot-all option lets ".*" match names that hold line breaks; the optional extension holds
    // no dot or slash.
    static const QRegularExpression pattern(
        QStringLiteral("^\\..*\\.partial-[a-z0-9]{%1}(\\.[^./]*)?$").arg(kTagLength),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(fileName).hasMatch();
}

PlaceResult MoveIntoPlace(const QString& from, const QString& to, bool replace, QString* error,
                          QString* trashed) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const auto failed = [error] {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return PlaceResult::Failed;
    };
    if (replace) {
        // The earlier output is kept where the user can take it back; a folder is never replaced
        // (the rename below refuses it).
        struct stat st;
        // lstat looks at the name itself, so a link is trashed rather than what it points to; a
        // folder is left for rename to refuse.
        if (::lstat(target.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            QString inTrash, why;
            if (!MoveToTrash(to, &inTrash, &why)) {
                if (error)
                    *error = QStringLiteral("the earlier file was kept, since %1").arg(why);
                return PlaceResult::Failed;
            }
            if (trashed)
                *trashed = inTrash;
        }
        return ::rename(source.constData(), target.constData()) == 0 ? PlaceResult::Done : failed();
    }
    // RENAME_NOREPLACE fails with EEXIST when anything holds the name; EINVAL, ENOSYS and
    // EOPNOTSUPP mean the kernel or file system lacks it, which leads to the fallbacks.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return PlaceResult::Done;
    if (errno == EEXIST)
        return PlaceResult::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failed();
    // A link claims the name as surely; the temporary name then goes.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return PlaceResult::Done;
    }
    if (errno == EEXIST)
        return PlaceResult::Taken;
    // EPERM, EOPNOTSUPP and ENOSYS mean there are no hard links here; the last fallback tests the
    // name with lstat, then renames.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return failed();
    struct stat st;
    if (::lstat(target.constData(), &st) == 0)
        return PlaceResult::Taken;
    return ::rename(source.constData(), target.constData()) == 0 ? PlaceResult::Done : failed();
}

void PathSet::insert(const QString& path) {
    for (const QString& key : PathKeys(path))
        texts_.insert(key);
    std::pair<quint64, quint64> id;
    // A file id is stored only for a path that exists when it is inserted.
    if (FileId(path, id))
        files_.insert(id);
}

bool PathSet::contains(const QString& path) const {
    for (const QString& key : PathKeys(path))
        if (texts_.contains(key))
            return true;
    std::pair<quint64, quint64> id;
    return FileId(path, id) && files_.contains(id);
}

void PathSet::clear() {
    texts_.clear();
    files_.clear();
}

void OutputNaming::reset(const QStringList& inputFiles) {
    sources_.clear();
    claimed_.clear();
    for (const QString& input : inputFiles)
        sources_.insert(input);
}

QString OutputNaming::plainTarget(const QString& outputDir, const QString& newFileName, const QString& ext) {
    return EnsureBackslash(outputDir) + newFileName + ext;
}

bool OutputNaming::taken(const QString& path, bool renameChosen) const {
    // A dangling link counts as an existing name: the final rename would replace it.
    const bool exists = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    // The disk counts only with renameChosen; sources and earlier claims always count.
    return (renameChosen && exists) || sources_.contains(path) || claimed_.contains(path);
}

QString OutputNaming::targetFor(const Task& task) {
    QString target = plainTarget(task.outputDir, task.newFileName, task.profileExt);
    // For "clip" in row 2 with ".mp4", when "clip.mp4" is taken the next tries are "clip_3.mp4",
    // "clip_3_2.mp4", "clip_3_3.mp4" and so on.
    if (taken(target, task.renameChosen) || IsSameFile(target, task.inputFile)) {
        const QString indexed = task.newFileName + u'_' + QString::number(task.row + 1);
        target = plainTarget(task.outputDir, indexed, task.profileExt);
        for (int n = 2; taken(target, task.renameChosen) || IsSameFile(target, task.inputFile); ++n)
            target = plainTarget(task.outputDir, indexed + u'_' + QString::number(n), task.profileExt);
    }
    // The name is claimed even though no file exists yet, so later tasks of the run never get the
    // same name.
    claimed_.insert(target);
    return target;
}

QString SafeSubfolder(const QString& text) {
    if (text.isEmpty() || text.startsWith(u'/'))
        return {};
    QString clean;
    // "a//b" gives "a/b/" since empty parts are skipped, while "a/../b" gives "".
    for (const QString& part : text.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        clean += part + u'/';
    }
    return clean;
}
