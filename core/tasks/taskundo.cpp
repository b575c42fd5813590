/*
 * Keeps up to kDepth noted edits of a TaskListModel, each the captions in list order plus the
 * stored tasks about to be removed. Undo matches rows by caption and rebuilds the whole list in
 * one replaceTasks call.
 */
#include "core/tasks/taskundo.h"

#include "core/tasks/tasklistmodel.h"

#include <QHash>
#include <QSet>

void TaskListUndo::push(Step step) {
    steps_.append(std::move(step));
    // The step past kDepth pushes out the oldest one.
    if (steps_.size() > kDepth)
        steps_.removeFirst();
}

void TaskListUndo::noteRemoval(const QVector<int>& rows) {
    Step step;
    for (int row = 0; row < model_.rowCount(); ++row)
        step.order << model_.caption(row);
    for (int row : rows) {
        if (row >= 0 && row < model_.rowCount())
            step.lost << model_.storedTask(row);
    }
    // A removal naming no valid row is not noted.
    if (!step.lost.isEmpty())
        push(std::move(step));
}

void TaskListUndo::noteReorder() {
    Step step;
    for (int row = 0; row < model_.rowCount(); ++row)
        step.order << model_.caption(row);
    // A list of one row or none cannot be reordered.
    if (step.order.size() > 1)
        push(std::move(step));
}

void TaskListUndo::noteClear() {
    QVector<int> all(model_.rowCount());
    for (int row = 0; row < model_.rowCount(); ++row)
        all[row] = row;
    noteRemoval(all);
}

QVector<int> TaskListUndo::undo() {
    if (steps_.isEmpty())
        return {};
    // The step is used up even when nothing of it can come back.
    const Step step = steps_.takeLast();
    QHash<QString, Task> now;
    QStringList nowOrder;
    for (int row = 0; row < model_.rowCount(); ++row) {
        nowOrder << model_.caption(row);
        now.insert(nowOrder.last(), model_.storedTask(row));
    }
    QHash<QString, Task> lost;
    for (const Task& task : step.lost)
        lost.insert(task.rec.InputFile, task);

    QVector<Task> tasks;
    QVector<int> back;
    QSet<QString> placed;
    // Order a,b,c with b lost and a,c,d now gives a,b,c,d and returns [1].
    for (const QString& input : step.order) {
        if (now.contains(input)) {
            tasks << now.value(input);
        } else if (lost.contains(input)) {
            back << int(tasks.size());
            tasks << lost.value(input);
        } else {
            continue; // gone by a later edit that was not taken back
        }
        placed.insert(input);
    }
    for (const QString& input : nowOrder) {
        if (!placed.contains(input))
            tasks << now.value(input);
    }
    model_.replaceTasks(tasks);
    return back;
}
