/*
 * Turns a profile file and the three grids' shown values into the switch text of a run.
 * BuildSwitches reads each parameter in ProfileParameters order, picks its grid from the Sort key,
 * looks up the shown value in a per-grid hash made once by shownByKey, and maps that to an
 * argument. It then appends a new piece, or extends an earlier piece with the same cmd when the
 * parameter has a Join. Unescape restores the characters the store cannot hold before Format or
 * Join composes them.
 */
#include "core/profiles/switches.h"

#include "core/files/newinifile.h"
#include "core/profiles/profile.h"
#include "core/profiles/valuelistmodel.h"

#include <QFileInfo>
#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The store ends a section's body at the next "[" and a list item at ",", so a composing parameter
// writes those (and "%" itself) as %5B, %5D, %2C and %25, e.g. for the labels of a filter graph.
QString Unescape(const QString& text) {
    static const std::array<std::pair<QLatin1String, QChar>, 4> codes{{{QLatin1String("%5B"), u'['},
                                                                       {QLatin1String("%5D"), u']'},
                                                                       {QLatin1String("%2C"), u','},
                                                                       {QLatin1String("%25"), u'%'}}};
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool replaced = false;
        for (const auto& [code, ch] : codes) {
            // The match ignores case, so "%2c" decodes like "%2C". Near the end, mid gives fewer
            // than three characters, which never equal a code.
            if (QStringView(text).mid(i, 3).compare(code, Qt::CaseInsensitive) == 0) {
                result += ch;
                // Skips the code's other two characters: "a%2Cb" gives "a,b", while a trailing
                // "%2" stays as it is.
                i += 2;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += text.at(i);
    }
    return result;
}

// What a grid shows under each key, keys folded as the grid compares them (first row wins), so each
// parameter's look-up does not search the whole grid.
QHash<QString, QString> shownByKey(const ValueListModel* grid) {
    QHash<QString, QString> shown;
    if (!grid)
        return shown;
    // Walks from the last row to the first, so an earlier row's insert overwrites a later row with
    // the same folded key. That leaves the first row, as findKey would find it.
    for (int row = grid->rowCount() - 1; row >= 0; --row)
        shown.insert(grid->key(row).toCaseFolded(), grid->value(row));
    return shown;
}

} // namespace

QString BuildSwitches(const QString& profilePath, std::array<const ValueListModel*, 3> grids,
                      const QString& text) {
    if (!QFileInfo::exists(profilePath))
        return text;
    TNewInifile ini(profilePath);
    if (!ini.error().isEmpty())
        return text;

    // Pieces in parameter order; a joining parameter extends an earlier piece instead of adding one.
    struct Piece {
        QString cmd;
        QString argument;
        bool alone = false; // the switch without an argument
    };
    QList<Piece> pieces;
    // A null grid gives an empty hash, so each of its parameters reads as shown empty.
    const std::array<QHash<QString, QString>, 3> shownIn{shownByKey(grids[0]), shownByKey(grids[1]),
                                                         shownByKey(grids[2])};
    for (const QString& name : ProfileParameters(ini)) {
        const int grid = GridOfSort(ini.ReadInteger(name, QStringLiteral("Sort"), -1));
        const bool readOnly = ini.ReadBool(name, QStringLiteral("ReadOnly"), false);
        const QString cmd = ini.ReadString(name, QStringLiteral("cmd"), QString());
        const bool list = ini.ReadBool(name, QStringLiteral("List"), true);
        const QString caption = ini.ReadString(name, QStringLiteral("Caption"), QString());
        const QString value = ini.ReadString(name, QStringLiteral("Value"), QString());
        // A parameter missing from its grid gets an empty shown text, which for an editable plain
        // parameter means no argument and no piece.
        const QString shown = shownIn[grid].value(name.toCaseFolded());

        QString argument;
        if (list) {
            const QStringList captions = SplitList(caption);
            const QStringList values = SplitList(value);
            const int k = IndexOfCaption(captions, shown);
            // With two captions and one Value item, choosing the second caption gives k = 1, which
            // has no Value item, so the argument stays empty and the parameter is skipped.
            if (k < 0)
                argument = shown;
            else if (k < values.size())
                argument = values.at(k);
        } else {
            argument = readOnly ? value : shown;
        }
        if (cmd.isEmpty() || argument.isEmpty())
            continue;
        // The check runs before Format, so only a raw value of "\" gives the lone switch. A lone
        // piece is never a join target, since find_if skips alone pieces.
        if (argument == QLatin1String("\\")) {
            pieces.append({cmd, QString(), true});
            continue;
        }
        const QString format = ini.ReadString(name, QStringLiteral("Format"), QString());
        const QString join = ini.ReadString(name, QStringLiteral("Join"), QString());
        // Unescaping only parameters that have a Format or Join keeps a plain parameter's "%25"
        // and the like literal.
        if (!format.isEmpty() || !join.isEmpty())
            argument = Unescape(argument);
        // The Format is unescaped before the argument goes in, so the argument is decoded once
        // only. Every "%1" takes the argument: Format "scale=%1:flags=lanczos" with "640:360"
        // gives "scale=640:360:flags=lanczos".
        if (!format.isEmpty())
            argument = Unescape(format).replace(QLatin1String("%1"), argument);
        auto joined = pieces.end();
        // Takes the first earlier piece with the same cmd: a "-vf" piece "scale=640:360" followed
        // by a Join "," parameter "fps=25" becomes the one piece "scale=640:360,fps=25".
        if (!join.isEmpty())
            joined = std::find_if(pieces.begin(), pieces.end(),
                                  [&cmd](const Piece& p) { return !p.alone && p.cmd == cmd; });
        if (joined != pieces.end())
            joined->argument += join + argument;
        else
            pieces.append({cmd, argument, false});
    }
    QString result = text;
    for (const Piece& piece : pieces)
        result += QLatin1Char(' ') + piece.cmd + QLatin1Char(' ') + piece.argument;
    return result;
}
