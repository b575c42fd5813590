#pragma once
// The task list kept between sessions: a versioned JSON file in the user's state folder, written
// whole and atomically, a few times a second at most, off the event loop. A file that cannot be read
// back is set aside under a new name, never dropped or overwritten.

#include "core/tasks/tasklistmodel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QVector>

#include <memory>

// A task is saved as its record's eleven texts (its seconds fields are not stored), the tool tip of
// the "Status" cell, its subfolder, its stream facts and its crop (the choice and what was found).

// The format this build writes. A file with a higher version was written by a newer program.
constexpr int kTaskListVersion = 1;

// The file's name inside the state folder.
QString TaskListFileName();

struct TaskListParse {
    enum class Problem { None, Damaged, Newer };
    Problem problem = Problem::None;
    QVector<Task> tasks; // empty unless problem is None
    QString error;       // why the bytes were not accepted
};

// Reads the bytes of a list file. Never throws and accepts any bytes. A task that was "Converting"
// when the list was saved comes back as "Stop": the program that ran it has ended. Keys it does not
// know are ignored, so a later version can add some without raising the version.
TaskListParse ParseTaskList(const QByteArray& bytes);
// The whole file for these tasks, in list order.
QByteArray SerializeTaskList(const QVector<Task>& tasks);

// The rows of the model, in order (texts are shared, not copied).
QVector<Task> SnapshotTasks(const TaskListModel& model);
// Appends the tasks as rows; a task whose path is already in the list (or earlier in tasks) is left out.
void AppendTasks(TaskListModel& model, const QVector<Task>& tasks);

struct TaskListLoad {
    QVector<Task> tasks;
    // Set when the file was there but could not be used: what happened, for a message box.
    QString message;
    QString setAsidePath; // where the unusable file now is; empty when it could not be moved
    // False when an unusable file is still in place: saving would overwrite it.
    bool mayWrite = true;
};

// Reads path. A missing file is an empty list without a message. A damaged file or one of a newer
// version is renamed to path + ".damaged-<yyyyMMdd-HHmmss>" or ".newer-<...>" (a number is added
// when that name is taken) and reported in message; so is a file that cannot be opened or is larger
// than OwnFile::kTaskListCap. A pipe, socket or device at path (or a link to one) is never read nor
// moved: it is reported and left in place, with mayWrite false.
TaskListLoad LoadTaskList(const QString& path);

// Writes bytes to path through a temporary file that replaces it only when complete; creates the
// folder when missing. False with *error naming the file and the reason.
bool WriteTaskListFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Keeps the file in step with a model: every change of the rows (inserted, removed, moved, any
// text, the model reset) schedules a save; saves come at most every kDelayMs, each one the whole
// list as it is then. The snapshot is taken on the caller's thread, the JSON is built and written on
// a worker thread, one write at a time. flush() (and the destructor) write what is pending at once.
class TaskListSaver : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 300;

    TaskListSaver(TaskListModel* model, const QString& path, QObject* parent = nullptr);
    ~TaskListSaver() override;

    QString path() const { return path_; }
    // True while a change has not reached the file yet.
    bool isPending() const { return dirty_ || inFlight_ != nullptr; }
    void schedule();
    // Waits for a write in progress, then writes the list now if it changed since. True when the
    // file holds the list (or nothing was pending).
    bool flush();

signals:
    // After each write, successful or not.
    void written(bool ok);
    // The first failure after start or after a successful write, with the file name and the reason.
    void saveFailed(const QString& message);

private:
    struct WriteResult {
        bool ok = false;
        QString error;
    };
    void startWrite();
    void writeDone(const std::shared_ptr<WriteResult>& result);
    void report(bool ok, const QString& error);

    TaskListModel* model_;
    QString path_;
    QTimer timer_;
    QThreadPool pool_;
    bool dirty_ = false;
    std::shared_ptr<WriteResult> inFlight_; // the write the worker is doing, if any
    bool failing_ = false;
};
