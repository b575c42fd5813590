/*
 * Edits the task list through a per-row selection vector: moving selected rows up or down,
 * removing selected or completed rows, and picking rows to convert or reset. The move and remove
 * calls first fit the selection to the row count. They then keep it aligned with every row they
 * move or remove, so the caller's flags mark the same tasks afterwards.
 */
#include "core/tasks/taskediting.h"

#include <algorithm>

namespace {

// A selection that does not match the rows is padded or cut, so no flag refers to a missing row.
void FitSelection(const TaskListModel& model, QVector<bool>& selected) {
    // Added flags are false, so rows past the old selection count as not selected.
    selected.resize(model.rowCount(), false);
}

bool AnySelected(const QVector<bool>& selected) {
    return std::find(selected.cbegin(), selected.cend(), true) != selected.cend();
}

} // namespace

void MoveUp(TaskListModel& model, QVector<bool>& selected) {
    FitSelection(model, selected);
    if (!AnySelected(selected))
        return;
    // Each step sees the selection as the earlier steps left it, which keeps a block together.
    for (int i = 1; i < selected.size(); ++i) {
        if (!selected[i])
            continue;
        // With rows 1 and 2 selected, step 1 moves row 1 to 0 and step 2 moves the former row 2 to
        // 1, leaving rows 0 and 1 selected.
        model.swapTasks(i, i - 1);
        selected[i - 1] = true;
        selected[i] = false;
    }
}

void MoveDown(TaskListModel& model, QVector<bool>& selected) {
    FitSelection(model, selected);
    if (!AnySelected(selected))
        return;
    // The walk goes from the second-to-last row down to 0, the mirror of MoveUp, and the last row
    // is never the source of a swap.
    for (int i = int(selected.size()) - 2; i >= 0; --i) {
        if (!selected[i])
            continue;
        model.swapTasks(i, i + 1);
        selected[i + 1] = true;
        selected[i] = false;
    }
}

void RemoveSelected(TaskListModel& model, QVector<bool>& selected) {
    FitSelection(model, selected);
    // Walking from the end means removing a row and its flag does not shift the rows still to be
    // visited.
    for (int i = int(selected.size()) - 1; i >= 0; --i) {
        if (selected[i]) {
            model.removeTask(i);
            selected.removeAt(i);
        }
    }
}

void RemoveCompleted(TaskListModel& model, QVector<bool>& selected) {
    FitSelection(model, selected);
    for (int i = int(selected.size()) - 1; i >= 0; --i) {
        if (model.status(i) == TaskStatus::Complete) {
            model.removeTask(i);
            selected.removeAt(i);
        }
    }
}

QVector<int> RowsToConvert(const TaskListModel& model) {
    QVector<int> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        // Every row that is not Complete is taken, in row order, including Failed and Stopped
        // rows.
        if (model.status(row) != TaskStatus::Complete)
            rows << row;
    }
    return rows;
}

void ConvertAgain(TaskListModel& model, const QVector<int>& rows) {
    for (int row : rows) {
        model.setStatus(row, TaskStatus::Ready);
        // The failure reason is cleared along with the status, so a reset row shows no old tip.
        model.setStatusToolTip(row, QString());
    }
}
