// A profile as the program reads it: loaded into the three grids, turned into switches, and saved
// back from the grids. Loading and building switches never change the file; a save that fails leaves
// it as it was.

#include "fuzzsupport.h"

#include "core/profiles/profile.h"
#include "core/profiles/switches.h"
#include "core/profiles/valuelistmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const quint8 pick = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString path = writeFuzzFile("profile.cvp", bytes);

    ValueListModel video, audio, advanced;
    QString ext, error;
    FUZZ_CHECK(LoadProfile(path, {&video, &audio, &advanced}, &ext, &error));
    FUZZ_CHECK(error.isEmpty());
    FUZZ_CHECK(ext.startsWith(QLatin1Char('.')));
    // No more rows than the file has lines: a count in the file is never believed beyond that.
    FUZZ_CHECK(video.rowCount() + audio.rowCount() + advanced.rowCount() <=
               bytes.count('\n') + bytes.count('\r') + 1);
    for (const ValueListModel* grid : {&video, &audio, &advanced}) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->editStyle(row) == ValueListModel::EditStyle::PickList && !grid->pickList(row).isEmpty())
                FUZZ_CHECK(grid->pickList(row).contains(grid->value(row)));
        }
    }
    // A user's choice: another caption of some list row.
    for (ValueListModel* grid : {&video, &audio, &advanced}) {
        if (grid->rowCount() == 0)
            continue;
        const int row = pick % grid->rowCount();
        const QStringList pickList = grid->pickList(row);
        if (!pickList.isEmpty())
            grid->setValue(row, pickList.at(pick % pickList.size()));
        break;
    }
    BuildSwitches(path, {&video, &audio, &advanced}, QStringLiteral(" -y -i \"in\""));
    FUZZ_CHECK(fileBytes(path) == bytes);

    if (pick & 1) {
        if (!SaveProfile(path, {&video, &audio, &advanced}, &error)) {
            FUZZ_CHECK(fileBytes(path) == bytes);
            FUZZ_CHECK(error.startsWith(QStringLiteral("Cannot write ")));
        }
    }
    return 0;
}
