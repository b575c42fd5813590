#pragma once
// The rows behind the task list: a caption and ten text sub-items per row, four of them shown.
// The rows are the only store of task data; they are never sorted.

#include "core/tasks/task.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

class TaskListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kSubItems = kSubItemCount;
    static constexpr int kColumns = 4; // "Input File", "Length", "Size", "Status"
    // Role of the "Status" cell holding a converting task's own percentage (0..100); no value when
    // the task is not converting. The cell's text stays the status text.
    static constexpr int ProgressRole = Qt::UserRole + 1;

    explicit TaskListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends a row with the caption and ten empty sub-items; returns its index.
    int appendTask(const QString& caption);
    // Inserts a whole task as row (0..rowCount()); returns its index.
    int insertTask(int row, const Task& task);
    // The whole task of a row (its record's seconds fields filled from its texts), and the same
    // written back (caption, ten sub-items, subfolder, stream facts and tool tip).
    Task task(int row) const;
    void setTask(int row, const Task& task);
    // The task as the row keeps it: texts only, the record's seconds fields left at zero (cheap, for
    // saving a long list). row must be valid.
    const Task& storedTask(int row) const { return rows_[row].task; }
    void removeTask(int row);
    void clearTasks();
    // The rows become tasks, in their order, in one reset of the model.
    void replaceTasks(const QVector<Task>& tasks);
    // Exchanges the caption, the ten sub-items, the status tool tip, the subfolder and the stream
    // facts of two rows.
    void swapTasks(int a, int b);

    QString caption(int row) const;
    void setCaption(int row, const QString& text);
    QString subItem(int row, int index) const; // index 0..9 (SubItem)
    void setSubItem(int row, int index, const QString& text);
    TaskStatus status(int row) const { return StatusOf(subItem(row, siStatus)); }
    void setStatus(int row, TaskStatus status) { setSubItem(row, siStatus, StatusText(status)); }
    // Tool tip of the "Status" cell (the console tail of a failed task); travels with the row.
    QString statusToolTip(int row) const;
    void setStatusToolTip(int row, const QString& text);
    // The folder below the output folder that the task's output goes to ("" or "a/b/"); set when the
    // task came from a folder added with its subfolders. Travels with the row.
    QString subfolder(int row) const;
    void setSubfolder(int row, const QString& folder);
    // What the source's streams are, as the prober told (see core/probing/streamfacts.h); empty until then.
    // Travels with the row.
    QString streams(int row) const;
    void setStreams(int row, const QString& facts);
    // The task's crop choice and what "Auto" found for it (Task::crop, Task::cropFound). Travel with
    // the row.
    void setCrop(int row, const QString& choice, const QString& found);
    // The percentage the "Status" cell shows as a bar; -1 when none (the task is not converting).
    int progress(int row) const;
    void setProgress(int row, int percent);

    // First row whose caption equals text exactly (letter case counts), or -1.
    int findCaption(const QString& text) const;

signals:
    // A sub-item without a column changed (dataChanged covers the shown ones); -1 for the subfolder,
    // -2 for the stream facts, -3 for the crop.
    void hiddenTextChanged(int row, int subItem);

private:
    struct Row {
        Task task;
        int progress = -1;
    };
    void forgetCaption(const QString& caption);

    QVector<Row> rows_;
    QHash<QString, int> captionCount_; // how many rows have each caption
};

// Copies fields of row index into rec as the selector says; seconds fields are computed from their texts.
void GetTaskData(const TaskListModel& model, int index, int selector, ltvItemData& rec);
// Copies fields of rec into row index as the selector says; the seconds fields are ignored.
void SetTaskData(TaskListModel& model, int index, int selector, const ltvItemData& rec);
