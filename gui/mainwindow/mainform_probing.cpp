// The main window's side of probing: the prober client, results filled into the rows they belong
// to, and the report of files that were given but cannot be added.
#include "gui/mainwindow/mainform.h"

#include "core/probing/probeclient.h"
#include "core/probing/sourcecheck.h"
#include "core/tasks/outputvalidation.h"
#include "core/tasks/taskcommand.h"
#include "core/text/tasktext.h"
#include "gui/mainwindow/desktop.h"

#include <QFileInfo>
#include <QHash>

namespace {

const QString kKeyStartTime = QStringLiteral("Start Time");
const QString kKeyEndTime = QStringLiteral("End Time");

} // namespace

void TMainForm::CreateProber() {
    ProberPath = AppDir + QStringLiteral("reelwright-probe");
    probeClient_ = new ProbeClient(ProberPath, this);
    connect(probeClient_, &ProbeClient::probed, this,
            [this](const QString& path, const ProbeResult& result, const QString& error) {
                onProbed(path, result, error);
            });
    if (!QFileInfo(ProberPath).isExecutable())
        desktop_->message(this,
                          QStringLiteral("The prober %1 is missing, so the length and size of added files "
                                         "cannot be read. Install Reelwright again to restore it.")
                              .arg(ProberPath),
                          ProductName, Desktop::Icon::Warning);
}

void TMainForm::onProbed(const QString& path, const ProbeResult& result, const QString& error) {
    // Found by path: the row may have moved, or be gone, since the file was added.
    const int row = taskModel_->findCaption(path);
    if (row < 0)
        return;
    // A row restored with its fields keeps them (and the clip the user chose); it was asked about
    // only for its stream facts.
    Task task = taskModel_->task(row);
    const bool awaited = task.awaitsProbeFields();
    // A file the prober cannot read says so now, not only when it is converted.
    ApplyProbeResult(task, result, error);
    taskModel_->setTask(row, task);
    if (awaited && gridTask_ == path) {
        const OutputGridValues values = OutputGridFor(task.rec, ProfileExt);
        SetGridValue(0, QStringLiteral("New FileName"), values.NewFilename);
        SetGridValue(0, kKeyStartTime, values.StartTime);
        SetGridValue(0, kKeyEndTime, values.EndTime);
    }
}

bool TMainForm::RowAwaitsProbeFields(int row) const {
    return taskModel_->storedTask(row).awaitsProbeFields();
}

bool TMainForm::NoteRefusedSource(const QString& path) {
    switch (ClassifySource(path)) {
    case SourceKind::NotRegular:
        if (IsSupported(path, InputExts))
            refusedNotRegular_.append(path);
        return true;
    case SourceKind::Unrepresentable:
        refusedUnrepresentable_.append(path);
        return true;
    default:
        return false;
    }
}

namespace {

// "2 in /media/in: a.avi, b.avi", one line per folder, in the order the folders came.
QStringList ByFolder(const QStringList& paths) {
    QStringList folders;
    QHash<QString, QStringList> names;
    for (const QString& path : paths) {
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folder = path.left(slash + 1);
        const QString name = path.mid(slash + 1);
        if (!names.contains(folder))
            folders.append(folder);
        names[folder].append(name);
    }
    QStringList lines;
    for (const QString& folder : folders)
        lines.append(QStringLiteral("%1 in %2: %3")
                         .arg(names[folder].size())
                         .arg(folder, names[folder].join(QStringLiteral(", "))));
    return lines;
}

// ByFolder of the first few paths, and the count of the rest.
QStringList FirstByFolder(const QStringList& paths) {
    constexpr int kNamed = 10;
    QStringList lines = ByFolder(paths.mid(0, kNamed));
    if (paths.size() > kNamed)
        lines << QStringLiteral("(and %1 more)").arg(paths.size() - kNamed);
    return lines;
}

} // namespace

void TMainForm::ReportRefusedSources() {
    reportNotAdded({}, {});
}

QStringList TMainForm::TakeRefusedSources() {
    QStringList parts;
    if (!refusedNotRegular_.isEmpty())
        parts << QStringLiteral("Not added, because they are not regular files (a pipe, a socket or a "
                                "device):\n") +
                     FirstByFolder(refusedNotRegular_).join(u'\n');
    if (!refusedUnrepresentable_.isEmpty())
        parts << QStringLiteral("Not added, because their names are not valid UTF-8 and cannot be "
                                "represented:\n") +
                     FirstByFolder(refusedUnrepresentable_).join(u'\n');
    refusedNotRegular_.clear();
    refusedUnrepresentable_.clear();
    return parts;
}
