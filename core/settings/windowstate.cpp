/*
 * Reads and writes the window state file as UTF-8 "key=value" lines. LoadWindowState reads at most
 * kStateCap bytes through OwnFile and fills only the keys it recognises, leaving everything else
 * at its unset value. SaveWindowState writes all five keys through QSaveFile, so the old file is
 * replaced only when commit() succeeds. Unset values are written as -1 or as empty text, and they
 * read back as unset.
 */
#include "core/settings/windowstate.h"

#include "core/files/ownfile.h"

#include <QSaveFile>
#include <QStringList>

namespace {

constexpr qint64 kStateCap = 64 * 1024;

// A number that is a plausible size in pixels; -1 otherwise.
int Pixels(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Surrounding spaces are trimmed, so " 300 " gives 300; "abc", "-5" and "200000" all give -1,
    // the same as unset.
    return ok && value >= 0 && value <= 100000 ? value : -1;
}

} // namespace

QString WindowStatePath(const QString& folder) {
    return folder + QStringLiteral("window");
}

WindowState LoadWindowState(const QString& path) {
    WindowState state;
    const OwnFile::Read read = OwnFile::ReadAtMost(path, kStateCap);
    if (!read.ok())
        return state;
    for (const QString& line : QString::fromUtf8(read.bytes).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        // A line with no "=", or with nothing before it, is skipped. trimmed() also removes the
        // "\r" of a CRLF line.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("geometry"))
            state.geometry = QByteArray::fromBase64(value.toLatin1());
        else if (key == QLatin1String("profile-width"))
            state.profileWidth = Pixels(value);
        else if (key == QLatin1String("preview-height"))
            state.previewHeight = Pixels(value);
        else if (key == QLatin1String("list-width"))
            state.listWidth = Pixels(value);
        else if (key == QLatin1String("columns")) {
            QVector<int> columns;
            for (const QString& part : value.split(u',')) {
                const int width = Pixels(part);
                // One bad width drops the whole list; for example, "100,x,80" gives no columns at
                // all. An empty "columns=" also ends here, since splitting "" yields one empty
                // part.
                if (width < 0) {
                    columns.clear();
                    break;
                }
                columns << width;
            }
            state.columns = columns;
        }
    }
    return state;
}

bool SaveWindowState(const QString& path, const WindowState& state, QString* error) {
    QStringList columns;
    for (int width : state.columns)
        columns << QString::number(width);
    const QString text = QStringLiteral("geometry=%1\nprofile-width=%2\npreview-height=%3\nlist-width=%4\n"
                                        "columns=%5\n")
                             .arg(QString::fromLatin1(state.geometry.toBase64()))
                             .arg(state.profileWidth)
                             .arg(state.previewHeight)
                             .arg(state.listWidth)
                             .arg(columns.join(u','));
    QSaveFile file(path);
    // All three steps must succeed; when any one fails, errorString() of the QSaveFile supplies
    // the reason.
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
}
