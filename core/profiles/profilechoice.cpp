#include "core/profiles/profilechoice.h"

#include "core/files/newinifile.h"
#include "core/profiles/paramrange.h"
#include "core/profiles/profile.h"
#include "core/profiles/switches.h"
#include "core/profiles/valuelistmodel.h"

#include <QFileInfo>
#include <QHash>

#include <array>

namespace {

bool Fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

const QString kVideoSizeKey = QStringLiteral("Video Size");
const QString kCustomSize = QStringLiteral("Custom Size");

// A profile loaded as the window shows it, with what the grids do not hold: each parameter's switch
// and list of values, which tell the encoders it picks and so the ranges of its numeric rows.
class LoadedProfile {
public:
    bool load(const QString& path, QString* error) {
        if (!QFileInfo(path).isFile())
            return Fail(error, QStringLiteral("profile file %1 does not exist").arg(Quoted(path)));
        QString loadError;
        // A profile that was read but could not be rewritten still shows its values.
        if (!LoadProfile(path, grids(), &ext_, &loadError))
            return Fail(error, loadError.isEmpty() ? QStringLiteral("cannot read profile %1").arg(Quoted(path))
                                                   : loadError);
        TNewInifile ini(path);
        if (!ini.error().isEmpty())
            return Fail(error, ini.error());
        for (const QString& name : ProfileParameters(ini)) {
            Switch& s = switches_[name.toCaseFolded()];
            s.cmd = ini.ReadString(name, QStringLiteral("cmd"), QString());
            s.values = SplitList(ini.ReadString(name, QStringLiteral("Value"), QString()));
        }
        return true;
    }

    std::array<ValueListModel*, 3> grids() { return {&video_, &audio_, &advanced_}; }
    const QString& ext() const { return ext_; }

    // The grid and row of the parameter shown as caption (letter case ignored), or false.
    bool find(const QString& caption, ValueListModel** grid, int* row) {
        for (ValueListModel* g : grids()) {
            *row = g->findKey(caption);
            if (*row >= 0) {
                *grid = g;
                return true;
            }
        }
        return false;
    }

    // The range of a row with the encoders the grids pick now.
    ParameterRange range(const ValueListModel* grid, int row) const {
        const QString name = grid->key(row);
        return RangeOfParameter(name, switches_.value(name.toCaseFolded()).cmd, pickedValue("-c:v"),
                                pickedValue("-c:a"));
    }

private:
    struct Switch {
        QString cmd;
        QStringList values;
    };

    // The value behind the shown choice of the first list parameter with the switch cmd.
    QString pickedValue(const char* cmd) const {
        for (const ValueListModel* grid : {&video_, &audio_, &advanced_}) {
            for (int row = 0; row < grid->rowCount(); ++row) {
                const Switch s = switches_.value(grid->key(row).toCaseFolded());
                if (s.cmd != QLatin1String(cmd) || grid->editStyle(row) != ValueListModel::EditStyle::PickList)
                    continue;
                const int k = IndexOfCaption(grid->pickList(row), grid->value(row));
                return k >= 0 ? s.values.value(k) : grid->value(row);
            }
        }
        return {};
    }

    ValueListModel video_, audio_, advanced_;
    QString ext_;
    QHash<QString, Switch> switches_; // by the folded parameter name
};

} // namespace

bool SplitSetting(const QString& text, QString* caption, QString* value) {
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return false;
    const QString key = text.left(eq).trimmed();
    if (key.isEmpty())
        return false;
    *caption = key;
    *value = text.mid(eq + 1);
    return true;
}

bool ChooseProfileSwitches(const QString& path, const QStringList& settings, ProfileChoice* out,
                           QString* error) {
    LoadedProfile profile;
    if (!profile.load(path, error))
        return false;

    // Values off a row's list are held against its range once every setting is in, as a later
    // setting may pick another encoder.
    struct Typed {
        ValueListModel* grid;
        int row;
        QString value;
    };
    QList<Typed> typed;
    for (const QString& setting : settings) {
        QString caption, value;
        if (!SplitSetting(setting, &caption, &value))
            return Fail(error, QStringLiteral("--set %1: expected \"Caption=Value\"").arg(Quoted(setting)));
        ValueListModel* grid = nullptr;
        int row = -1;
        if (!profile.find(caption, &grid, &row))
            return Fail(error, QStringLiteral("--set: the profile has no parameter %1").arg(Quoted(caption)));
        const QString name = grid->key(row);
        if (grid->editStyle(row) == ValueListModel::EditStyle::PickList) {
            const QStringList choices = grid->pickList(row);
            if (name == kVideoSizeKey && value.compare(kCustomSize, Qt::CaseInsensitive) == 0)
                return Fail(
                    error,
                    QStringLiteral("--set: give %1 as WIDTHxHEIGHT, e.g. \"%1=854x480\"").arg(kVideoSizeKey));
            const int k = IndexOfCaption(choices, value);
            if (k >= 0) {
                grid->setValue(row, choices.at(k));
            } else {
                grid->setValue(row, value);
                typed.append({grid, row, value});
            }
        } else {
            if (grid->readOnly(row))
                return Fail(error, QStringLiteral("--set: %1 cannot be changed").arg(Quoted(name)));
            if (!ValueListModel::isStorable(value))
                return Fail(error,
                            QStringLiteral("--set: %1 cannot hold %2").arg(Quoted(name), Quoted(value)));
            grid->setValue(row, value);
        }
    }
    for (const Typed& t : typed) {
        // A later setting of the same row has replaced this one.
        if (t.grid->value(t.row) != t.value)
            continue;
        const ParameterRange range = profile.range(t.grid, t.row);
        const QString fitted = FitToRange(range, t.value);
        if (fitted.isEmpty()) {
            QString choices = t.grid->pickList(t.row).join(QStringLiteral(", "));
            if (range.kind != ParameterRange::Kind::None)
                choices += QStringLiteral(", or ") + DescribeRange(range);
            return Fail(error, QStringLiteral("--set: %1 does not offer %2; choices: %3")
                                   .arg(Quoted(t.grid->key(t.row)), Quoted(t.value), choices));
        }
        t.grid->setValue(t.row, fitted);
    }

    out->profileExt = profile.ext();
    const std::array<ValueListModel*, 3> grids = profile.grids();
    out->switches = BuildSwitches(path, {grids[0], grids[1], grids[2]});
    return true;
}

bool DescribeProfile(const QString& path, QList<ProfileRow>* rows, QString* error) {
    LoadedProfile profile;
    if (!profile.load(path, error))
        return false;
    rows->clear();
    for (ValueListModel* grid : profile.grids()) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            ProfileRow shown;
            shown.caption = grid->key(row);
            shown.value = grid->value(row);
            if (grid->editStyle(row) == ValueListModel::EditStyle::PickList) {
                QStringList choices = grid->pickList(row);
                // --set takes the frame size itself, not the name of the dialog that asks for it.
                if (shown.caption == kVideoSizeKey)
                    choices.removeAll(kCustomSize);
                shown.takes = choices.join(QStringLiteral(", "));
                if (const ParameterRange range = profile.range(grid, row); range.kind != ParameterRange::Kind::None)
                    shown.takes += (choices.isEmpty() ? QString() : QStringLiteral(", or ")) + DescribeRange(range);
            } else if (grid->readOnly(row)) {
                shown.takes = QStringLiteral("(cannot be changed)");
            } else {
                shown.takes = QStringLiteral("any text on one line");
            }
            rows->append(shown);
        }
    }
    return true;
}
