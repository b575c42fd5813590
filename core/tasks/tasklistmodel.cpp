/*
 * Keeps the task list as a vector of rows, each a stored task plus a progress percentage, and
 * serves them to views as a four-column table. Every setter checks the row, writes the field, then
 * emits dataChanged for a shown cell or hiddenTextChanged for a field without a column.
 * captionCount_ counts rows per caption and is updated on every insert, removal, caption change
 * and reset, so findCaption can turn away an absent caption without a scan. GetTaskData and
 * SetTaskData copy between a row and an ltvItemData record by selector, through the model's
 * getters and setters.
 */
#include "core/tasks/tasklistmodel.h"

#include "core/tasks/taskcommand.h"
#include "core/text/tasktext.h"

namespace {

// A task as a row keeps it: only the texts; seconds are computed from them whenever a record is read.
Task Stored(const Task& task) {
    // The copy keeps subfolder, streams, crop and tool tip; the record is then rebuilt from a
    // default one holding only the caption and the sub-item texts, so every seconds field stays at
    // its default until task() computes it again.
    Task stored = task;
    stored.rec = ltvItemData();
    stored.rec.InputFile = task.rec.InputFile;
    for (int sub = 0; sub < kSubItemCount; ++sub)
        stored.rec.*SubItemField(sub) = task.rec.*SubItemField(sub);
    return stored;
}

} // namespace

TaskListModel::TaskListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TaskListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_[index.row()];
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? row.task.rec.InputFile : row.task.rec.*SubItemField(index.column() - 1);
    const bool status = index.column() == kColumns - 1;
    if (role == Qt::ToolTipRole && status && !row.task.statusTip.isEmpty())
        return row.task.statusTip;
    // A progress of -1 means no bar, so these roles give no value then.
    if (status && row.progress >= 0) {
        if (role == ProgressRole)
            return row.progress;
        // A screen reader hears the percentage the bar shows along with the status.
        if (role == Qt::AccessibleTextRole)
            return row.task.rec.StatusText + u' ' + QString::number(row.progress) + u'%';
    }
    return {};
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kTitles[kColumns] = {"Input File", "Length", "Size", "Status"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return {};
    return QString::fromLatin1(kTitles[section]);
}

int TaskListModel::appendTask(const QString& caption) {
    Task task;
    task.rec.InputFile = caption;
    return insertTask(int(rows_.size()), task);
}

int TaskListModel::insertTask(int row, const Task& task) {
    // Out-of-range rows are clamped: -5 inserts at the top and anything past the end appends.
    row = qBound(0, row, int(rows_.size()));
    beginInsertRows({}, row, row);
    rows_.insert(row, Row{Stored(task), -1});
    // The count must follow every caption that enters rows_, or findCaption would turn that
    // caption away.
    ++captionCount_[task.rec.InputFile];
    endInsertRows();
    return row;
}

Task TaskListModel::task(int row) const {
    if (row < 0 || row >= rows_.size())
        return {};
    Task task = rows_[row].task;
    // Seconds are filled in on this copy only; the row itself keeps just the texts.
    ComputeSeconds(task.rec);
    return task;
}

void TaskListModel::setTask(int row, const Task& task) {
    if (row < 0 || row >= rows_.size())
        return;
    // Each field goes through its own setter so views hear only of what changed; the row's
    // progress is left as it is.
    if (caption(row) != task.rec.InputFile)
        setCaption(row, task.rec.InputFile);
    for (int sub = 0; sub < kSubItems; ++sub) {
        if (subItem(row, sub) != task.rec.*SubItemField(sub))
            setSubItem(row, sub, task.rec.*SubItemField(sub));
    }
    setSubfolder(row, task.subfolder);
    setStreams(row, task.streams);
    setCrop(row, task.crop, task.cropFound);
    if (statusToolTip(row) != task.statusTip)
        setStatusToolTip(row, task.statusTip);
}

void TaskListModel::removeTask(int row) {
    if (row < 0 || row >= rows_.size())
        return;
    beginRemoveRows({}, row, row);
    // The caption is released while the row is still there to read it.
    forgetCaption(rows_[row].task.rec.InputFile);
    rows_.removeAt(row);
    endRemoveRows();
}

void TaskListModel::clearTasks() {
    // An empty list has no valid range 0..-1 to announce, so nothing is signalled.
    if (rows_.isEmpty())
        return;
    beginRemoveRows({}, 0, int(rows_.size()) - 1);
    rows_.clear();
    captionCount_.clear();
    endRemoveRows();
}

void TaskListModel::replaceTasks(const QVector<Task>& tasks) {
    // One reset stands in for per-row signals; views read every row again afterwards.
    beginResetModel();
    rows_.clear();
    captionCount_.clear();
    rows_.reserve(tasks.size());
    for (const Task& task : tasks) {
        rows_.append(Row{Stored(task), -1});
        ++captionCount_[task.rec.InputFile];
    }
    endResetModel();
}

void TaskListModel::swapTasks(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= rows_.size() || b >= rows_.size())
        return;
    // The whole Row moves, progress included; the caption counts stay right because the same
    // captions remain, and each row announces all its columns for every role.
    rows_.swapItemsAt(a, b);
    emit dataChanged(index(a, 0), index(a, kColumns - 1));
    emit dataChanged(index(b, 0), index(b, kColumns - 1));
}

QString TaskListModel::caption(int row) const {
    return (row >= 0 && row < rows_.size()) ? rows_[row].task.rec.InputFile : QString();
}

void TaskListModel::setCaption(int row, const QString& text) {
    if (row < 0 || row >= rows_.size())
        return;
    // The old caption is released before the new one is counted, so setting the same text leaves
    // its count unchanged.
    forgetCaption(rows_[row].task.rec.InputFile);
    rows_[row].task.rec.InputFile = text;
    ++captionCount_[text];
    emit dataChanged(index(row, 0), index(row, 0), {Qt::DisplayRole});
}

QString TaskListModel::subItem(int row, int index) const {
    if (row < 0 || row >= rows_.size() || index < 0 || index >= kSubItems)
        return {};
    return rows_[row].task.rec.*SubItemField(index);
}

void TaskListModel::setSubItem(int row, int index, const QString& text) {
    if (row < 0 || row >= rows_.size() || index < 0 || index >= kSubItems)
        return;
    rows_[row].task.rec.*SubItemField(index) = text;
    // Only the first three sub-items have a column; the rest are never shown.
    if (index < kColumns - 1) {
        // Sub-item index maps to column index + 1, so sub-item 2 lands in the last column.
        const QModelIndex cell = this->index(row, index + 1);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    } else {
        emit hiddenTextChanged(row, index);
    }
}

QString TaskListModel::statusToolTip(int row) const {
    return (row >= 0 && row < rows_.size()) ? rows_[row].task.statusTip : QString();
}

void TaskListModel::setStatusToolTip(int row, const QString& text) {
    if (row < 0 || row >= rows_.size())
        return;
    rows_[row].task.statusTip = text;
    const QModelIndex cell = index(row, kColumns - 1);
    emit dataChanged(cell, cell, {Qt::ToolTipRole});
}

void TaskListModel::forgetCaption(const QString& caption) {
    const auto it = captionCount_.find(caption);
    // Counts that reach zero are erased so captionCount_.contains stays exact; an unknown caption
    // is ignored.
    if (it != captionCount_.end() && --it.value() <= 0)
        captionCount_.erase(it);
}

QString TaskListModel::subfolder(int row) const {
    return (row >= 0 && row < rows_.size()) ? rows_[row].task.subfolder : QString();
}

void TaskListModel::setSubfolder(int row, const QString& folder) {
    // An unchanged value sends no signal, as in setStreams and setCrop.
    if (row < 0 || row >= rows_.size() || rows_[row].task.subfolder == folder)
        return;
    rows_[row].task.subfolder = folder;
    emit hiddenTextChanged(row, -1);
}

QString TaskListModel::streams(int row) const {
    return (row >= 0 && row < rows_.size()) ? rows_[row].task.streams : QString();
}

void TaskListModel::setStreams(int row, const QString& facts) {
    if (row < 0 || row >= rows_.size() || rows_[row].task.streams == facts)
        return;
    rows_[row].task.streams = facts;
    emit hiddenTextChanged(row, -2);
}

void TaskListModel::setCrop(int row, const QString& choice, const QString& found) {
    if (row < 0 || row >= rows_.size())
        return;
    Task& task = rows_[row].task;
    if (task.crop == choice && task.cropFound == found)
        return;
    task.crop = choice;
    task.cropFound = found;
    emit hiddenTextChanged(row, -3);
}

int TaskListModel::progress(int row) const {
    return (row >= 0 && row < rows_.size()) ? rows_[row].progress : -1;
}

void TaskListModel::setProgress(int row, int percent) {
    if (row < 0 || row >= rows_.size())
        return;
    // Negative values become -1 and larger ones stop at 100: -7 gives -1 and 130 gives 100.
    percent = percent < 0 ? -1 : qMin(percent, 100);
    // An unchanged percentage emits nothing, sparing a repaint.
    if (rows_[row].progress == percent)
        return;
    rows_[row].progress = percent;
    const QModelIndex cell = index(row, kColumns - 1);
    // The accessible text includes the percentage, so it changes with the bar.
    emit dataChanged(cell, cell, {ProgressRole, Qt::AccessibleTextRole});
}

int TaskListModel::findCaption(const QString& text) const {
    // Most look-ups are for a path not in the list (adding); those need no walk through the rows.
    if (!captionCount_.contains(text))
        return -1;
    // The hash only tells that some row has the caption; the walk finds the first one in list
    // order.
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].task.rec.InputFile == text)
            return i;
    }
    return -1;
}

namespace {

// The seconds field derived from a sub-item's text, or null for texts that are no times.
double ltvItemData::*const kSecFields[TaskListModel::kSubItems] = {&ltvItemData::LengthSec,
                                                                   nullptr,
                                                                   nullptr,
                                                                   nullptr,
                                                                   nullptr,
                                                                   &ltvItemData::StartSec,
                                                                   &ltvItemData::EndSec,
                                                                   &ltvItemData::ClipLengthSec,
                                                                   &ltvItemData::ClipStartSec,
                                                                   &ltvItemData::ClipEndSec};

// Sub-items without a seconds field get only their text; for the others TimeToSeconds gives -1 on
// text that is no time, while "01:00:05" gives 3605.
void GetSubItem(const TaskListModel& model, int index, int sub, ltvItemData& rec) {
    rec.*SubItemField(sub) = model.subItem(index, sub);
    if (kSecFields[sub])
        rec.*kSecFields[sub] = TimeToSeconds(rec.*SubItemField(sub));
}

} // namespace

void GetTaskData(const TaskListModel& model, int index, int selector, ltvItemData& rec) {
    // A selector outside these cases leaves rec untouched.
    if (selector >= 0 && selector < TaskListModel::kSubItems) {
        GetSubItem(model, index, selector, rec);
    } else if (selector == selCaption) {
        rec.InputFile = model.caption(index);
    } else if (selector == selAll) {
        rec.InputFile = model.caption(index);
        for (int sub = 0; sub < TaskListModel::kSubItems; ++sub)
            GetSubItem(model, index, sub, rec);
    }
}

void SetTaskData(TaskListModel& model, int index, int selector, const ltvItemData& rec) {
    if (selector >= 0 && selector < TaskListModel::kSubItems) {
        // The setters emit their usual signals; the seconds fields of rec are never read.
        model.setSubItem(index, selector, rec.*SubItemField(selector));
    } else if (selector == selCaption) {
        model.setCaption(index, rec.InputFile);
    } else if (selector == selAll) {
        model.setCaption(index, rec.InputFile);
        for (int sub = 0; sub < TaskListModel::kSubItems; ++sub)
            model.setSubItem(index, sub, rec.*SubItemField(sub));
    }
}
