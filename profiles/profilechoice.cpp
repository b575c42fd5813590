/*
 * Turns a profile file and a list of "Caption=Value" settings into the switches and output
 * extension of a run. ChooseProfileSwitches loads the profile into video, audio and advanced grids
 * through LoadProfile, applies each setting to the grid row holding its caption, and passes the
 * edited grids to BuildSwitches. SplitSetting parses one setting, and IsCustomFrameSize lets the
 * Video Size pick list take a WIDTHxHEIGHT text that is not one of its choices.
 */
#include "profiles/profilechoice.h"

#include "profiles/intparse.h"
#include "profiles/profile.h"
#include "profiles/switches.h"
#include "profiles/valuelistmodel.h"

#include <QFileInfo>

#include <array>

namespace {

// Sets the message only when the caller asked for one, and returns false so that each failure is a
// single return.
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

} // namespace

// Only a lowercase 'x' splits: "854x480" passes, while "854X480" (one part) and "854x480x2" (three
// parts) fail.
bool IsCustomFrameSize(const QString& text) {
    const QStringList parts = text.trimmed().split(u'x');
    return parts.size() == 2 && ParseIntegerText(parts[0]) && ParseIntegerText(parts[1]);
}

// The first '=' ends the caption, so "A=b=c" gives caption "A" and value "b=c"; only the caption
// is trimmed, and a text with no '=' or a blank caption fails.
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
    if (!QFileInfo(path).isFile())
        return Fail(error, QStringLiteral("profile file %1 does not exist").arg(Quoted(path)));
    ValueListModel video, audio, advanced;
    const std::array<ValueListModel*, 3> grids{&video, &audio, &advanced};
    QString ext;
    QString loadError;
    // A profile that was read but could not be rewritten still shows its values.
    if (!LoadProfile(path, grids, &ext, &loadError))
        return Fail(error, loadError.isEmpty() ? QStringLiteral("cannot read profile %1").arg(Quoted(path))
                                               : loadError);

    for (const QString& setting : settings) {
        QString caption, value;
        if (!SplitSetting(setting, &caption, &value))
            return Fail(error, QStringLiteral("--set %1: expected \"Caption=Value\"").arg(Quoted(setting)));
        ValueListModel* grid = nullptr;
        int row = -1;
        // Grids are searched video, audio, advanced, and the first one holding the caption takes
        // the setting; a later setting for the same caption overwrites an earlier one.
        for (ValueListModel* g : grids) {
            row = g->findKey(caption);
            if (row >= 0) {
                grid = g;
                break;
            }
        }
        if (!grid)
            return Fail(error, QStringLiteral("--set: the profile has no parameter %1").arg(Quoted(caption)));
        const QString name = grid->key(row);
        if (grid->editStyle(row) == ValueListModel::EditStyle::PickList) {
            const QStringList choices = grid->pickList(row);
            // The window's frame-size dialog puts any width and height into this row.
            if (name == kVideoSizeKey && IsCustomFrameSize(value)) {
                grid->setValue(row, value.trimmed());
                continue;
            }
            if (name == kVideoSizeKey && value.compare(kCustomSize, Qt::CaseInsensitive) == 0)
                return Fail(
                    error,
                    QStringLiteral("--set: give %1 as WIDTHxHEIGHT, e.g. \"%1=854x480\"").arg(kVideoSizeKey));
            const int k = IndexOfCaption(choices, value);
            if (k < 0)
                return Fail(error, QStringLiteral("--set: %1 does not offer %2; choices: %3")
                                       .arg(Quoted(name), Quoted(value), choices.join(QStringLiteral(", "))));
            // Stores the list's own spelling of the matched caption rather than the typed text.
            grid->setValue(row, choices.at(k));
        } else {
            if (grid->readOnly(row))
                return Fail(error, QStringLiteral("--set: %1 cannot be changed").arg(Quoted(name)));
            if (!ValueListModel::isStorable(value))
                return Fail(error,
                            QStringLiteral("--set: %1 cannot hold %2").arg(Quoted(name), Quoted(value)));
            grid->setValue(row, value);
        }
    }

    // Written only after every setting has been applied, so a failed call leaves out unchanged.
    out->profileExt = ext;
    out->switches = BuildSwitches(path, {&video, &audio, &advanced});
    return true;
}
