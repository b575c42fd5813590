#pragma once
// Taking back edits of the task list: removing rows, clearing the list, removing completed rows and
// moving rows. Each edit is noted just before it happens as the list's order and the tasks it is
// about to lose; undoing the last one puts the list back in that order with the lost tasks in their
// places. Rows that changed since (a run wrote their status) keep what they have now, and rows added
// since stay, after the others.

#include "core/tasks/task.h"

#include <QString>
#include <QStringList>
#include <QVector>

class TaskListModel;

class TaskListUndo {
public:
    static constexpr int kDepth = 50; // edits that can be taken back

    explicit TaskListUndo(TaskListModel& model) : model_(model) {}

    // Notes the list as it is, before an edit that removes rows (their tasks are kept) or that only
    // reorders them (removing = false: nothing is kept but the order).
    void noteRemoval(const QVector<int>& rows);
    void noteReorder();
    void noteClear();

    bool canUndo() const { return !steps_.isEmpty(); }
    int depth() const { return int(steps_.size()); }
    // Takes back the last noted edit; returns the rows that came back (to select them), empty when
    // nothing could be taken back.
    QVector<int> undo();
    void forget() { steps_.clear(); }

private:
    struct Step {
        QStringList order;  // the inputs of the rows in list order before the edit
        QVector<Task> lost; // the tasks the edit removed
    };
    void push(Step step);

    TaskListModel& model_;
    QVector<Step> steps_;
};
