// The main window's task list: adding and probing sources, editing the list, and the per-task
// output grid with its "Tip:" balloon.
#include "gui/mainwindow/mainform.h"

#include "core/arguments/autocrop.h"
#include "core/probing/probe.h"
#include "core/probing/probeclient.h"
#include "core/probing/sourcecheck.h"
#include "core/run/runsession.h"
#include "core/settings/appsettings.h"
#include "core/tasks/inputwalk.h"
#include "core/tasks/outputvalidation.h"
#include "core/tasks/taskcommand.h"
#include "core/tasks/taskediting.h"
#include "core/tasks/taskundo.h"
#include "core/text/tasktext.h"
#include "gui/mainwindow/desktop.h"
#include "gui/widgets/valuelisteditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

const QString kKeyNewFilename = QStringLiteral("New Filename");
const QString kKeyStartTime = QStringLiteral("Start Time");
const QString kKeyEndTime = QStringLiteral("End Time");
const QString kKeyCrop = QStringLiteral("Crop");

// The balloon of the output grid: information icon, bold title and text in a small frameless window
// near the widget it points at. One instance is reused for every tip; it hides itself after a while
// or at the next mouse press anywhere in the program.
class TipBalloon : public QFrame {
public:
    static constexpr int kShowMs = 5000;

    explicit TipBalloon(QWidget* owner)
        : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint), icon_(new QLabel(this)),
          title_(new QLabel(this)), text_(new QLabel(this)) {
        setObjectName(QStringLiteral("tipWindow"));
        setAccessibleName(QStringLiteral("Tip"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFrameShape(QFrame::Box);
        setBackgroundRole(QPalette::ToolTipBase);
        setForegroundRole(QPalette::ToolTipText);
        setAutoFillBackground(true);

        const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
        icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconSize));
        QFont bold = title_->font();
        bold.setBold(true);
        title_->setFont(bold);
        title_->setObjectName(QStringLiteral("tipTitle"));
        text_->setObjectName(QStringLiteral("tipText"));

        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(8, 6, 8, 6);
        grid->setHorizontalSpacing(6);
        grid->addWidget(icon_, 0, 0);
        grid->addWidget(title_, 0, 1);
        grid->addWidget(text_, 1, 1);

        hideTimer_.setSingleShot(true);
        QObject::connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    }

    void showAt(QWidget* anchor, const QString& title, const QString& text) {
        title_->setText(title);
        text_->setText(text);
        adjustSize();

        // Beside the pointer when it rests on the widget, else below the widget's middle.
        const QPoint cursor = QCursor::pos();
        QPoint at = anchor->rect().contains(anchor->mapFromGlobal(cursor))
                        ? cursor + QPoint(8, 16)
                        : anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        if (const QScreen* screen = anchor->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
        }
        move(at);
        show();
        hideTimer_.start(kShowMs);
        // Watch for the next press only after the press that asked for the tip has been delivered.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                qApp->installEventFilter(this);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            hide();
        return QFrame::eventFilter(watched, event);
    }
    void hideEvent(QHideEvent* event) override {
        qApp->removeEventFilter(this);
        hideTimer_.stop();
        QFrame::hideEvent(event);
    }

private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* text_;
    QTimer hideTimer_;
};

// Selects exactly the flagged rows of the view and puts its current-row mark on currentRow
// (clamped to the list), without moving the mark along with the rows.
void ApplySelection(QTreeView* view, const QVector<bool>& selected, int currentRow) {
    QItemSelectionModel* sel = view->selectionModel();
    QAbstractItemModel* model = view->model();
    const int rows = model->rowCount();
    const int lastColumn = model->columnCount() - 1;
    QItemSelection selection;
    for (int r = 0; r < rows && r < selected.size(); ++r) {
        if (selected[r])
            selection.select(model->index(r, 0), model->index(r, lastColumn));
    }
    if (rows > 0 && currentRow >= 0)
        sel->setCurrentIndex(model->index(std::min(currentRow, rows - 1), 0), QItemSelectionModel::NoUpdate);
    sel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int CurrentRow(const QTreeView* view) {
    const QModelIndex current = view->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

} // namespace

// ---- rows ----

void TMainForm::GetTaskData(int index, int selector, ltvItemData& rec) const {
    ::GetTaskData(*taskModel_, index, selector, rec);
}

void TMainForm::SetTaskData(int index, int selector, const ltvItemData& rec) {
    ::SetTaskData(*taskModel_, index, selector, rec);
}

void TMainForm::SetGridValue(int grid, const QString& key, const QString& value) {
    ValueListEditor* const grids[] = {vleOutput, vleVideo, vleAudio, vleAdvanced};
    if (grid < 0 || grid >= int(std::size(grids)) || !grids[grid])
        return;
    ::SetGridValue(*grids[grid]->model(), key, value);
}

QVector<int> TMainForm::selectedRows() const {
    QVector<int> rows;
    const QItemSelectionModel* sel = ltvTask->selectionModel();
    for (int r = 0; r < taskModel_->rowCount(); ++r) {
        if (sel->isRowSelected(r, QModelIndex()))
            rows.append(r);
    }
    return rows;
}

void TMainForm::EnableListButtons() {
    // During a run these stay locked; the run's end unlocks them.
    if (runActive())
        return;
    for (QToolButton* b : {tbtnUp, tbtnDown, tbtnRemove, tbtnClear, tbtnStart})
        b->setEnabled(true);
}

void TMainForm::DisableListButtons() {
    for (QToolButton* b : {tbtnUp, tbtnDown, tbtnRemove, tbtnClear, tbtnStart})
        b->setEnabled(false);
}

// ---- adding and probing ----

void TMainForm::AddTaskFile(const QString& path, const QString& subfolder) {
    if (taskModel_->findCaption(path) >= 0)
        return;
    const SourceKind kind = ClassifySource(path);
    // No file has such a path; the command line and lists, which can hold one, name it themselves.
    if (kind == SourceKind::TooLong)
        return;
    if (kind == SourceKind::NotRegular || kind == SourceKind::Unrepresentable) {
        NoteRefusedSource(path);
        return;
    }
    // The row is there at once; its length, size and times follow when the prober has read the file.
    const int row = taskModel_->insertTask(taskModel_->rowCount(), AddedTask(path, subfolder, ProfileExt));
    probeClient_->probe(path);
    // A file added while a run goes joins it, once its probe has answered.
    if (session_ && session_->isActive()) {
        BatchTask task;
        static_cast<Task&>(task) = taskModel_->task(row);
        task.row = row;
        session_->add({task});
    }
}

void TMainForm::AddTaskFolder(const QString& directory) {
    const QStringList patterns = InputMask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Hidden entries are left out; pipes, sockets and devices are handed on so that AddTaskFile
    // refuses them aloud. With subfolders, each task keeps its folder below the one added.
    WalkInputFolder(
        directory, IncludeSubfolders(),
        [this](const QString& path, const QString& subfolder) { AddTaskFile(path, subfolder); },
        [this, &patterns](const QString& folder) {
            // The listing cannot show names the program cannot represent at all.
            for (const QString& name : UnrepresentableNames(folder, patterns))
                refusedUnrepresentable_.append(EnsureBackslash(folder) + name);
        });
}

bool TMainForm::IncludeSubfolders() const {
    return settings_->includeSubfolders();
}

std::optional<QString> TMainForm::SelectFolder(QWidget* owner, const QString& title) {
    return desktop()->selectFolder(owner, title);
}

void TMainForm::tbtnAddFileClick() {
    const QStringList files = desktop()->openFiles(this, OpenDialogFilterText);
    if (!files.isEmpty()) {
        for (qsizetype i = 1; i < files.size(); ++i)
            AddTaskFile(files[i]);
        AddTaskFile(files.first());
    }
    ReportRefusedSources();
    if (taskModel_->rowCount() == 1) {
        ApplySelection(ltvTask, {true}, 0);
        ltvTaskClick();
    }
    ltvTask->setFocus();
    if (taskModel_->rowCount() > 0)
        EnableListButtons();
}

void TMainForm::tbtnAddDirClick() {
    if (const std::optional<QString> folder =
            SelectFolder(this, QStringLiteral("Add a directory to the Task List")))
        AddTaskFolder(*folder);
    ReportRefusedSources();
    ltvTask->setFocus();
    if (taskModel_->rowCount() > 0)
        EnableListButtons();
}

// ---- list editing ----

namespace {

QVector<bool> SelectionFlags(const TaskListModel& model, const QVector<int>& rows) {
    QVector<bool> flags(model.rowCount(), false);
    for (int r : rows)
        flags[r] = true;
    return flags;
}

} // namespace

void TMainForm::tbtnRemoveClick() {
    // A run writes into the rows it converts: they stay until it ends.
    if (runActive())
        return;
    undo_->noteRemoval(selectedRows());
    const int current = CurrentRow(ltvTask);
    QVector<bool> selected = SelectionFlags(*taskModel_, selectedRows());
    RemoveSelected(*taskModel_, selected);
    ApplySelection(ltvTask, selected, current);
    SetGridValue(0, QStringLiteral("New FileName"), QString());
    SetGridValue(0, kKeyStartTime, QString());
    SetGridValue(0, kKeyEndTime, QString());
    ShowCrop(nullptr);
    gridTask_.clear();
    if (taskModel_->rowCount() == 0)
        DisableListButtons();
}

void TMainForm::tbtnClearClick() {
    if (runActive())
        return;
    undo_->noteClear();
    taskModel_->clearTasks();
    SetGridValue(0, QStringLiteral("New FileName"), QString());
    SetGridValue(0, kKeyStartTime, QString());
    SetGridValue(0, kKeyEndTime, QString());
    gridTask_.clear();
    DisableListButtons();
}

void TMainForm::RemoveCompleted1Click() {
    // The list is locked while a run writes statuses into it.
    if (runActive())
        return;
    QVector<int> complete;
    for (int row = 0; row < taskModel_->rowCount(); ++row) {
        if (taskModel_->status(row) == TaskStatus::Complete)
            complete << row;
    }
    undo_->noteRemoval(complete);
    const int current = CurrentRow(ltvTask);
    QVector<bool> selected = SelectionFlags(*taskModel_, selectedRows());
    RemoveCompleted(*taskModel_, selected);
    ApplySelection(ltvTask, selected, current);
    // The grid keeps showing a task that stayed; one that went takes the grid's values with it.
    if (!gridTask_.isEmpty() && taskModel_->findCaption(gridTask_) < 0)
        ltvTaskClick();
    if (taskModel_->rowCount() == 0)
        DisableListButtons();
}

void TMainForm::tbtnUpClick() {
    if (runActive() || selectedRows().isEmpty())
        return;
    undo_->noteReorder();
    const int current = CurrentRow(ltvTask);
    QVector<bool> selected = SelectionFlags(*taskModel_, selectedRows());
    MoveUp(*taskModel_, selected);
    ApplySelection(ltvTask, selected, current);
}

void TMainForm::tbtnDownClick() {
    if (runActive() || selectedRows().isEmpty())
        return;
    undo_->noteReorder();
    const int current = CurrentRow(ltvTask);
    QVector<bool> selected = SelectionFlags(*taskModel_, selectedRows());
    MoveDown(*taskModel_, selected);
    ApplySelection(ltvTask, selected, current);
}

void TMainForm::ltvTaskClick() {
    const QVector<int> rows = selectedRows();
    if (rows.isEmpty()) {
        SetGridValue(0, QStringLiteral("New FileName"), QString());
        SetGridValue(0, kKeyStartTime, QString());
        SetGridValue(0, kKeyEndTime, QString());
        ShowCrop(nullptr);
        gridTask_.clear();
        return;
    }
    ltvItemData rec;
    GetTaskData(rows.first(), selAll, rec);
    const Task task = taskModel_->task(rows.first());
    ShowCrop(&task);
    gridTask_ = rec.InputFile;
    const OutputGridValues values = OutputGridFor(rec, ProfileExt);
    SetGridValue(0, QStringLiteral("New FileName"), values.NewFilename);
    SetGridValue(0, kKeyStartTime, values.StartTime);
    SetGridValue(0, kKeyEndTime, values.EndTime);
    // A task is shown again, so the grid may be edited (a press on the empty grid switched it off).
    vleOutput->setEditingEnabled(true);
}

void TMainForm::ltvTaskDblClick() {
    // The preview waits for the run's end, as it always did while the list was locked.
    if (!selectedRows().isEmpty() && !runActive())
        PreviewSelectedTask();
}

void TMainForm::ConvertAgain1Click() {
    if (!runActive())
        ConvertAgain(*taskModel_, selectedRows());
}

void TMainForm::Undo1Click() {
    if (runActive() || !undo_->canUndo())
        return;
    const QVector<int> back = undo_->undo();
    QVector<bool> selected(taskModel_->rowCount(), false);
    for (int row : back)
        selected[row] = true;
    ApplySelection(ltvTask, selected, back.isEmpty() ? -1 : back.first());
    ltvTaskClick();
    if (taskModel_->rowCount() > 0)
        EnableListButtons();
    else
        DisableListButtons();
}

void TMainForm::ppmTaskPopup() {
    const QVector<int> rows = selectedRows();
    const bool anySelected = !rows.isEmpty();
    const bool idle = !runActive();
    Open1->setEnabled(anySelected && idle);
    AddFiles1->setEnabled(true);
    AddDirectorys1->setEnabled(true);
    Remove1->setEnabled(anySelected && idle);
    Clear1->setEnabled(taskModel_->rowCount() > 0 && idle);
    RemoveCompleted1->setEnabled(taskModel_->rowCount() > 0 && idle);
    bool anyDone = false;
    for (int row : rows)
        anyDone = anyDone || taskModel_->status(row) != TaskStatus::Ready;
    ConvertAgain1->setEnabled(anyDone && idle);
    Undo1->setEnabled(undo_->canUndo() && idle);
    PauseResume1->setEnabled(RunState == rsRunning);
}

bool TMainForm::ltvTaskKeyDown(int key) {
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && runActive())
        return true; // the run's rows stay until it ends
    if (key == Qt::Key_Backspace) {
        tbtnClearClick();
        return true;
    }
    if (key == Qt::Key_Delete) {
        tbtnRemoveClick();
        return true;
    }
    return false;
}

// ---- the output grid ----

void TMainForm::vleOutputValidate() {
    const QVector<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first();
    ltvItemData rec;
    GetTaskData(row, selAll, rec);
    const ValueListModel* grid = vleOutput->model();
    const OutputEdit edit = ValidateOutput(rec, grid->valueOf(kKeyNewFilename), grid->valueOf(kKeyStartTime),
                                           grid->valueOf(kKeyEndTime));
    // The grid keeps what was typed; the row gets the checked texts.
    StoreOutputEdit(*taskModel_, row, edit);

    // A crop that reads as none of the choices leaves the task's as it was.
    const Task task = taskModel_->task(row);
    QString choice;
    if (!CropChoiceOfGrid(grid->valueOf(kKeyCrop), &choice)) {
        ShowCrop(&task);
        return;
    }
    if (choice == task.crop)
        return;
    taskModel_->setCrop(row, choice, QString());
    ShowCrop(&taskModel_->storedTask(row));
    if (choice == kCropAuto)
        MeasureCrop(task.rec.InputFile);
}

void TMainForm::ShowCrop(const Task* task) {
    SetGridValue(0, kKeyCrop, task ? CropGridText(task->crop, task->cropFound) : QString());
}

void TMainForm::MeasureCrop(const QString& path) {
    if (!cropMeasure_) {
        cropMeasure_ = new AutoCropMeasure(EncoderPath, this);
        connect(cropMeasure_, &AutoCropMeasure::finished, this, &TMainForm::onCropMeasured);
    }
    const int row = taskModel_->findCaption(path);
    // A source not probed yet is measured by the run that converts it.
    if (row >= 0 && taskModel_->task(row).rec.LengthSec > 0)
        cropMeasure_->start(path, taskModel_->task(row).rec.LengthSec);
}

void TMainForm::onCropMeasured(const QString& path, const QString& found) {
    // Found by path: the row may have moved since; a choice changed meanwhile keeps its own.
    const int row = taskModel_->findCaption(path);
    if (row >= 0 && taskModel_->storedTask(row).crop == kCropAuto && taskModel_->storedTask(row).cropFound.isEmpty()) {
        taskModel_->setCrop(row, kCropAuto, found);
        if (gridTask_ == path)
            ShowCrop(&taskModel_->storedTask(row));
    }
}

void TMainForm::vleOutputMouseDown() {
    if (!vleOutput->model()->valueOf(kKeyNewFilename).isEmpty()) {
        repaintGrids();
        return;
    }
    // The tip points at the window under the pointer; the press came from the grid, so anything
    // else there (or nothing, as without a real pointer) means the grid itself.
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (!under || (under != vleOutput && !vleOutput->isAncestorOf(under)))
        under = vleOutput;
    ShowTip(under, QStringLiteral("Tip:"), QStringLiteral("Please select a file in Task List."));
    vleOutput->setEditingEnabled(false);
}

void TMainForm::vleOutputClick() {
    repaintGrids();
}

void TMainForm::ShowTip(QWidget* window, const QString& title, const QString& text) {
    if (!window)
        return;
    if (!tipWindow_)
        tipWindow_ = new TipBalloon(this);
    static_cast<TipBalloon*>(tipWindow_)->showAt(window, title, text);
}
