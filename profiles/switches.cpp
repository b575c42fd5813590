/*
 * Builds a run's encoder switch string by walking the profile's parameters in file order and
 * appending " cmd argument" for each parameter that yields both. Each grid's shown values are
 * first gathered into a case-folded map. A parameter's shown value is then one hash look-up in the
 * grid that its Sort number selects.
 */
#include "profiles/switches.h"

#include "profiles/newinifile.h"
#include "profiles/profile.h"
#include "profiles/valuelistmodel.h"

#include <QFileInfo>
#include <QHash>

namespace {

// What a grid shows under each key, keys folded as the grid compares them (first row wins), so each
// parameter's look-up does not search the whole grid.
QHash<QString, QString> shownByKey(const ValueListModel* grid) {
    QHash<QString, QString> shown;
    if (!grid)
        return shown;
    // Walks the rows from last to first, so an earlier row's insert replaces a later duplicate:
    // rows "Crop"=A at 0 and "crop"=B at 3 leave A.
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

    QString result = text;
    const std::array<QHash<QString, QString>, 3> shownIn{shownByKey(grids[0]), shownByKey(grids[1]),
                                                         shownByKey(grids[2])};
    for (const QString& name : ProfileParameters(ini)) {
        const int grid = GridOfSort(ini.ReadInteger(name, QStringLiteral("Sort"), -1));
        const bool readOnly = ini.ReadBool(name, QStringLiteral("ReadOnly"), false);
        const QString cmd = ini.ReadString(name, QStringLiteral("cmd"), QString());
        const bool list = ini.ReadBool(name, QStringLiteral("List"), true);
        const QString caption = ini.ReadString(name, QStringLiteral("Caption"), QString());
        const QString value = ini.ReadString(name, QStringLiteral("Value"), QString());
        const QString shown = shownIn[grid].value(name.toCaseFolded());

        QString argument;
        if (list) {
            const QStringList captions = SplitList(caption);
            const QStringList values = SplitList(value);
            const int k = IndexOfCaption(captions, shown);
            // A shown text matching no caption passes through as typed; a matched caption beyond
            // the Value items leaves the argument empty, which adds nothing.
            if (k < 0)
                argument = shown;
            else if (k < values.size())
                argument = values.at(k);
        } else {
            argument = readOnly ? value : shown;
        }
        if (cmd.isEmpty() || argument.isEmpty())
            continue;
        // Cleared only after the emptiness test, so "\" still emits the switch: cmd "-an" gives "
        // -an ".
        if (argument == QLatin1String("\\"))
            argument.clear();
        result += QLatin1Char(' ') + cmd + QLatin1Char(' ') + argument;
    }
    return result;
}
