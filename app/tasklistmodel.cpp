/*
 * Keeps the task rows as a flat table model in which each row holds a caption, kSubItems sub-item
 * texts, a status tooltip, a subfolder, stream facts and a progress percent, but only the caption
 * and the first kColumns - 1 sub-items are columns. Setters report visible changes through
 * dataChanged and the rest through hiddenTextChanged. captionCount_ counts rows per caption so
 * findCaption can turn away unknown paths without a scan, and every call that adds, renames or
 * removes a row keeps it in step. GetTaskData and SetTaskData move fields between rows and
 * ltvItemData records by selector.
 */
#include "app/tasklistmodel.h"

#include "app/tasktext.h"

TaskListModel::TaskListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    // Rows hang only off the invalid root, so a valid parent has no children; columnCount follows
    // the same rule.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TaskListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes of another model or past the last row, so rows_[index.row()] below is always
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_[index.row()];
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? row.caption : row.sub[index.column() - 1];
    const bool status = index.column() == kColumns - 1;
    if (role == Qt::ToolTipRole && status && !row.statusTip.isEmpty())
        return row.statusTip;
    // A progress of -1 means no bar, so the status cell then answers only the display and tooltip
    // roles.
    if (status && row.progress >= 0) {
        if (role == ProgressRole)
            return row.progress;
        // A screen reader hears the percentage the bar shows along with the status.
        if (role == Qt::AccessibleTextRole)
            return row.sub[kColumns - 2] + u' ' + QString::number(row.progress) + u'%';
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
    const int row = int(rows_.size());
    beginInsertRows({}, row, row);
    QStringList sub;
    for (int i = 0; i < kSubItems; ++i)
        sub.append(QString());
    // A new row starts with empty sub-items, no tooltip, subfolder or streams, and progress -1,
    // which draws no bar.
    rows_.append(Row{caption, sub, {}, {}, {}, -1});
    // Duplicates are counted too, so two rows for one path give a count of 2.
    ++captionCount_[caption];
    endInsertRows();
    return row;
}

void TaskListModel::removeTask(int row) {
    if (row < 0 || row >= rows_.size())
        return;
    beginRemoveRows({}, row, row);
    forgetCaption(rows_[row].caption);
    rows_.removeAt(row);
    endRemoveRows();
}

void TaskListModel::clearTasks() {
    if (rows_.isEmpty())
        return;
    beginRemoveRows({}, 0, int(rows_.size()) - 1);
    rows_.clear();
    // Every row is gone, so all counts are dropped at once rather than one forgetCaption per row.
    captionCount_.clear();
    endRemoveRows();
}

void TaskListModel::swapTasks(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= rows_.size() || b >= rows_.size())
        return;
    // A swap keeps the same captions, so the counts stay; both rows are reported changed rather
    // than moved.
    rows_.swapItemsAt(a, b);
    emit dataChanged(index(a, 0), index(a, kColumns - 1));
    emit dataChanged(index(b, 0), index(b, kColumns - 1));
}

QString TaskListModel::caption(int row) const {
    return (row >= 0 && row < rows_.size()) ? rows_[row].caption : QString();
}

void TaskListModel::setCaption(int row, const QString& text) {
    if (row < 0 || row >= rows_.size())
        return;
    // The old caption is uncounted before the new one is counted, so setting a row to its own
    // caption leaves its count as it was.
    forgetCaption(rows_[row].caption);
    rows_[row].caption = text;
    ++captionCount_[text];
    emit dataChanged(index(row, 0), index(row, 0), {Qt::DisplayRole});
}

QString TaskListModel::subItem(int row, int index) const {
    if (row < 0 || row >= rows_.size() || index < 0 || index >= kSubItems)
        return {};
    return rows_[row].sub[index];
}

void TaskListModel::setSubItem(int row, int index, const QString& text) {
    if (row < 0 || row >= rows_.size() || index < 0 || index >= kSubItems)
        return;
    rows_[row].sub[index] = text;
    // Only the first three sub-items have a column; the rest are never shown.
    if (index < kColumns - 1) {
        // Sub-item i sits in column i + 1: setting sub-item 2, the status text, repaints the
        // Status cell.
        const QModelIndex cell = this->index(row, index + 1);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    } else {
        emit hiddenTextChanged(row, index);
    }
}

QString TaskListModel::statusToolTip(int row) const {
    return (row >= 0 && row < rows_.size()) ? rows_[row].statusTip : QString();
}

void TaskListModel::setStatusToolTip(int row, const QString& text) {
    if (row < 0 || row >= rows_.size())
        return;
    rows_[row].statusTip = text;
    const QModelIndex cell = index(row, kColumns - 1);
    emit dataChanged(cell, cell, {Qt::ToolTipRole});
}

void TaskListModel::forgetCaption(const QString& caption) {
    const auto it = captionCount_.find(caption);
    // A count that reaches zero is erased, so captionCount_ holds only captions still in the list
    // and the contains test in findCaption stays exact.
    if (it != captionCount_.end() && --it.value() <= 0)
        captionCount_.erase(it);
}

QString TaskListModel::subfolder(int row) const {
    return (row >= 0 && row < rows_.size()) ? rows_[row].subfolder : QString();
}

void TaskListModel::setSubfolder(int row, const QString& folder) {
    // An unchanged folder emits nothing; subfolder changes report index -1 and stream changes -2,
    // apart from the sub-item indexes, which are never negative.
    if (row < 0 || row >= rows_.size() || rows_[row].subfolder == folder)
        return;
    rows_[row].subfolder = folder;
    emit hiddenTextChanged(row, -1);
}

QString TaskListModel::streams(int row) const {
    return (row >= 0 && row < rows_.size()) ? rows_[row].streams : QString();
}

void TaskListModel::setStreams(int row, const QString& facts) {
    if (row < 0 || row >= rows_.size() || rows_[row].streams == facts)
        return;
    rows_[row].streams = facts;
    emit hiddenTextChanged(row, -2);
}

int TaskListModel::progress(int row) const {
    return (row >= 0 && row < rows_.size()) ? rows_[row].progress : -1;
}

void TaskListModel::setProgress(int row, int percent) {
    if (row < 0 || row >= rows_.size())
        return;
    // Clamps to -1 or 0..100: -5 becomes -1 (no bar) and 150 becomes 100; an unchanged value then
    // emits nothing.
    percent = percent < 0 ? -1 : qMin(percent, 100);
    if (rows_[row].progress == percent)
        return;
    rows_[row].progress = percent;
    const QModelIndex cell = index(row, kColumns - 1);
    emit dataChanged(cell, cell, {ProgressRole, Qt::AccessibleTextRole});
}

int TaskListModel::findCaption(const QString& text) const {
    // Most look-ups are for a path not in the list (adding); those need no walk through the rows.
    if (!captionCount_.contains(text))
        return -1;
    // A counted caption is still scanned for, and the first row holding it is returned.
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].caption == text)
            return i;
    }
    return -1;
}

namespace {

// The record's text field for a sub-item selector 0..9, in row order.
QString ltvItemData::*const kSubFields[TaskListModel::kSubItems] = {
    &ltvItemData::LengthText,  &ltvItemData::SizeText,       &ltvItemData::StatusText,
    &ltvItemData::NewFileName, &ltvItemData::OutputExt,      &ltvItemData::StartTimeText,
    &ltvItemData::EndTimeText, &ltvItemData::ClipLengthText, &ltvItemData::ClipStartText,
    &ltvItemData::ClipEndText};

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

// Copies the sub-item text into its record field and, for a time field, also parses the seconds
// from that same text.
void GetSubItem(const TaskListModel& model, int index, int sub, ltvItemData& rec) {
    rec.*kSubFields[sub] = model.subItem(index, sub);
    if (kSecFields[sub])
        rec.*kSecFields[sub] = TimeToSeconds(rec.*kSubFields[sub]);
}

} // namespace

// Only the fields named by the selector change; any other selector leaves rec untouched.
void GetTaskData(const TaskListModel& model, int index, int selector, ltvItemData& rec) {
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

// Writes only texts: the seconds fields in rec are not read, and selAll emits one change for the
// caption and one for each sub-item.
void SetTaskData(TaskListModel& model, int index, int selector, const ltvItemData& rec) {
    if (selector >= 0 && selector < TaskListModel::kSubItems) {
        model.setSubItem(index, selector, rec.*kSubFields[selector]);
    } else if (selector == selCaption) {
        model.setCaption(index, rec.InputFile);
    } else if (selector == selAll) {
        model.setCaption(index, rec.InputFile);
        for (int sub = 0; sub < TaskListModel::kSubItems; ++sub)
            model.setSubItem(index, sub, rec.*kSubFields[sub]);
    }
}
