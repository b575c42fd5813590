/*
 * Reads and writes profile files through TNewInifile: [Main] lists the parameter section names,
 * and each section gives its grid (Sort), whether it is a pick list, its captions, and the chosen
 * Index or Caption. LoadProfile and saveChoices both walk ProfileParameters and send each name to
 * a grid with GridOfSort, so reading and writing agree on which row belongs to which section.
 * SaveProfile rewrites a file in place. SaveProfileAs first copies the source's lines into the
 * destination's store, and both commit only when the store is closed. The catalogue lists two
 * folders and sorts names ignoring case, breaking ties by exact order.
 */
#include "core/profiles/profile.h"

#include "core/files/newinifile.h"
#include "core/files/userfiles.h"
#include "core/profiles/valuelistmodel.h"
#include "core/text/tasktext.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kMain = QStringLiteral("Main");

// Only A to Z are folded, and any other character must match exactly, so ".CVP" equals ".cvp" but
// accented capitals differ from their small forms.
bool asciiEqualIgnoringCase(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

int GridOfSort(int sort) {
    switch (sort) {
    case 1:
        return gridVideo;
    case 2:
        return gridAudio;
    default:
        return gridAdvanced;
    }
}

QString ProfileDir(const QString& appDir) {
    return EnsureBackslash(appDir) + QStringLiteral("Profiles/");
}

QString ProfilePath(const QString& appDir, const QString& name) {
    const QString fileName = name + QStringLiteral(".cvp");
    const QString own = UserFiles::UserProfileDir(appDir) + fileName;
    if (!name.isEmpty() && QFileInfo(own).isFile())
        return own;
    return ProfileDir(appDir) + fileName;
}

QStringList ProfileCatalogue(const QString& appDir) {
    QStringList names;
    // The shipped folder comes first. contains() is case-sensitive, so "Foo" and "foo" from
    // different folders both stay, while an exact duplicate is listed once.
    for (const QString& folder : {ProfileDir(appDir), UserFiles::UserProfileDir(appDir)}) {
        for (const QString& file : ListFilesByExt(folder, QStringLiteral(".cvp"))) {
            const QString name = FileBaseName(file);
            if (!names.contains(name))
                names.append(name);
        }
    }
    // Names equal ignoring case are ordered by code units, so the order is fixed: "ABC" comes
    // before "abc".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QStringList ListFilesByExt(const QString& folder, const QString& ext) {
    QDir dir(EnsureBackslash(folder));
    if (!dir.exists())
        return {};
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QStringList names;
    for (const QFileInfo& info : entries) {
        if (!info.isFile())
            continue;
        const QString name = info.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The extension taken includes its dot; a name without a dot is skipped, and a file named
        // only ".cvp" matches with dot 0.
        if (dot >= 0 && asciiEqualIgnoringCase(name.mid(dot), ext))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

int IndexOfCaption(const QStringList& captions, const QString& shown) {
    for (int k = 0; k < captions.size(); ++k) {
        if (captions.at(k).compare(shown, Qt::CaseInsensitive) == 0)
            return k;
    }
    return -1;
}

// Only text followed by a comma becomes an item: "a,b,c" gives {"a","b"}, "a,b," gives {"a","b"},
// ",," gives two empty items, and "" gives none.
QStringList SplitList(const QString& text) {
    QStringList items;
    qsizetype start = 0;
    for (qsizetype comma = text.indexOf(QLatin1Char(',')); comma >= 0;
         comma = text.indexOf(QLatin1Char(','), start)) {
        items.append(text.mid(start, comma - start));
        start = comma + 1;
    }
    return items;
}

QStringList ProfileParameters(const TNewInifile& ini) {
    // Each name stands on a line of its own, so a count beyond the number of lines cannot be met.
    const int count = qMin(ini.ReadInteger(kMain, QStringLiteral("Para"), 0), int(ini.Lines.size()));
    const QString absent = QStringLiteral("\n"); // no value holds a line break
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = ini.ReadString(kMain, QString::number(i), absent);
        if (name != absent)
            names.append(name);
    }
    return names;
}

bool LoadProfile(const QString& path, std::array<ValueListModel*, 3> grids, QString* profileExt,
                 QString* error) {
    // A missing file returns false before *error is touched, so callers can tell it apart from a
    // read failure.
    if (!QFileInfo::exists(path))
        return false;
    TNewInifile ini(path);
    if (!ini.error().isEmpty()) {
        setError(error, ini.error());
        return false;
    }
    // Clearing happens only after the file has been read, so a read error leaves the grids as they
    // were.
    for (ValueListModel* grid : grids) {
        if (grid)
            grid->clearRows();
    }
    if (profileExt)
        *profileExt = QLatin1Char('.') + ini.ReadString(kMain, QStringLiteral("Type"), QStringLiteral("mp4"));

    for (const QString& name : ProfileParameters(ini)) {
        // A missing Sort reads as -1 and so lands in the advanced grid; a null grid in that place
        // drops the parameter.
        ValueListModel* grid = grids[GridOfSort(ini.ReadInteger(name, QStringLiteral("Sort"), -1))];
        if (!grid)
            continue;
        const int row = grid->appendRow(name);
        grid->setReadOnly(row, ini.ReadBool(name, QStringLiteral("ReadOnly"), false));
        const QString caption = ini.ReadString(name, QStringLiteral("Caption"), QString());
        if (ini.ReadBool(name, QStringLiteral("List"), true)) {
            const QStringList captions = SplitList(caption);
            // Index defaults to 0; with captions {"Low","High"} and Index 5 the row shows "Low".
            const int index = ini.ReadInteger(name, QStringLiteral("Index"), 0);
            grid->setEditStyle(row, ValueListModel::EditStyle::PickList);
            grid->setPickList(row, captions);
            if (index >= 0 && index < captions.size())
                grid->setValue(row, captions.at(index));
            else if (!captions.isEmpty())
                grid->setValue(row, captions.first());
            // The pick list stays choosable; only typing is barred.
            grid->setReadOnly(row, true);
        } else {
            grid->setValue(row, caption);
        }
    }
    return true;
}

namespace {

// The writer's steps on an open store; see SaveProfile.
void saveChoices(TNewInifile& ini, const std::array<const ValueListModel*, 3>& grids) {
    for (const QString& name : ProfileParameters(ini)) {
        // The grid is found the same way as in LoadProfile, so a row is looked up where the loader
        // put it.
        const ValueListModel* grid = grids[GridOfSort(ini.ReadInteger(name, QStringLiteral("Sort"), -1))];
        if (ini.ReadBool(name, QStringLiteral("ReadOnly"), false) || !grid)
            continue;
        // A parameter the grids do not show (the file changed since it was loaded) has no choice to save.
        const int row = grid->findKey(name);
        if (row < 0)
            continue;
        const QString shown = grid->value(row);
        if (ini.ReadBool(name, QStringLiteral("List"), true)) {
            // A shown value that is not one of the captions, for example a typed "2500k", is
            // written as Index -1.
            ini.WriteInteger(name, QStringLiteral("Index"), IndexOfCaption(grid->pickList(row), shown));
        } else if (ValueListModel::isStorable(shown)) {
            ini.WriteString(name, QStringLiteral("Caption"), shown);
            ini.WriteString(name, QStringLiteral("Value"), shown);
        }
    }
}

bool closeStore(TNewInifile& ini, QString* error) {
    // Close is where the store's writes reach the file; its failure reason comes from the store.
    if (ini.Close())
        return true;
    setError(error, ini.error());
    return false;
}

} // namespace

bool SaveProfile(const QString& path, std::array<const ValueListModel*, 3> grids, QString* error) {
    // A missing file counts as success, and nothing is created.
    if (!QFileInfo::exists(path))
        return true;
    TNewInifile ini(path);
    if (!ini.error().isEmpty()) {
        setError(error, ini.error());
        return false;
    }
    saveChoices(ini, grids);
    return closeStore(ini, error);
}

bool SaveProfileAs(const QString& source, const QString& destination,
                   std::array<const ValueListModel*, 3> grids, QString* error) {
    if (!QFileInfo::exists(source)) {
        setError(error, QStringLiteral("Cannot read %1: The file does not exist.").arg(source));
        return false;
    }
    const TNewInifile from(source);
    if (!from.error().isEmpty()) {
        setError(error, from.error());
        return false;
    }
    // The copy and the saved choices reach the destination in one write, so a failure leaves the old
    // destination whole, and saving a profile onto itself reads it completely first.
    TNewInifile to(destination);
    if (!to.error().isEmpty()) {
        setError(error, to.error());
        return false;
    }
    // The lines are copied whole, so saveChoices reads parameters, Sort and List from the source's
    // content and writes into the destination's store.
    to.Lines = from.Lines;
    saveChoices(to, grids);
    return closeStore(to, error);
}
