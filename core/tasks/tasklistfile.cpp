#include "core/tasks/tasklistfile.h"

#include "core/arguments/autocrop.h"
#include "core/files/ownfile.h"
#include "core/files/userfiles.h"
#include "core/output/outputnaming.h"
#include "core/probing/sourcecheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kFormatKey = QStringLiteral("format");
const QString kFormatName = QStringLiteral("reelwright task list");
const QString kVersionKey = QStringLiteral("version");
const QString kTasksKey = QStringLiteral("tasks");
// The members of a task beside its record's texts.
constexpr QLatin1String kStatusTipKey("StatusTip");
constexpr QLatin1String kSubfolderKey("Subfolder");
constexpr QLatin1String kStreamsKey("Streams");
constexpr QLatin1String kCropKey("Crop");
constexpr QLatin1String kCropFoundKey("CropFound");

struct TextField {
    const char* key;
    int subItem; // selCaption or a SubItem
};

// The record's texts by the names the file uses, caption first, then the sub-items in row order.
const TextField kFields[] = {{"InputFile", selCaption},       {"LengthText", siLength},
                             {"SizeText", siSize},            {"StatusText", siStatus},
                             {"NewFileName", siNewFileName},  {"OutputExt", siOutputExt},
                             {"StartTimeText", siStartTime},  {"EndTimeText", siEndTime},
                             {"ClipLengthText", siClipLength}, {"ClipStartText", siClipStart},
                             {"ClipEndText", siClipEnd}};

// text as a JSON string: UTF-8, with quotes, backslashes and control characters escaped.
void AppendJsonString(QByteArray& out, const QString& text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += c;
        } else if (u == '\n') {
            out += "\\n";
        } else if (u == '\r') {
            out += "\\r";
        } else if (u == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c; // bytes of multi-byte characters are all >= 0x80 and never need escaping
        }
    }
    out += '"';
}

// The longest texts a task may hold: a path the system can open, and for the failure's reason and the
// stream facts (a few lines each) a generous bound. Longer ones come from no list this program wrote.
constexpr qsizetype kMaxLongTextBytes = 64 * 1024;

bool TooLong(const QString& text, qsizetype bytes) {
    // UTF-8 takes at most three bytes per UTF-16 unit, and at least one.
    return text.size() > bytes || (text.size() * 3 > bytes && text.toUtf8().size() > bytes);
}

// A member of a task that may be missing (it is then empty) but is never of another type, never holds
// half of a character (an escaped lone surrogate) and is at most limit bytes long; *problem says
// why not, else stays empty.
QString OptionalText(const QJsonObject& object, QLatin1String key, qsizetype limit, QString* problem) {
    const QJsonValue value = object.value(key);
    if ((!value.isUndefined() && !value.isString()) || !value.toString().isValidUtf16()) {
        *problem = QStringLiteral("is not a text");
        return {};
    }
    if (TooLong(value.toString(), limit)) {
        *problem = QStringLiteral("is too long");
        return {};
    }
    return value.toString();
}

TaskListParse Damaged(const QString& why) {
    TaskListParse result;
    result.problem = TaskListParse::Problem::Damaged;
    result.error = why;
    return result;
}

// A name beside path that is not taken yet: path + "." + kind + "-" + time, then "-2", "-3" ...
QString SetAsideName(const QString& path, const QString& kind) {
    const QString base = path + QLatin1Char('.') + kind + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace

QString TaskListFileName() {
    return QStringLiteral("tasklist.json");
}

TaskListParse ParseTaskList(const QByteArray& bytes) {
    QJsonParseError jsonError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &jsonError);
    if (jsonError.error != QJsonParseError::NoError)
        return Damaged(QStringLiteral("not readable at byte %1 (%2)")
                           .arg(jsonError.offset)
                           .arg(jsonError.errorString()));
    if (!doc.isObject())
        return Damaged(QStringLiteral("not a task list"));
    const QJsonObject top = doc.object();
    if (top.value(kFormatKey).toString() != kFormatName)
        return Damaged(QStringLiteral("not a task list"));

    // The version decides how the rest is read, so it is looked at before anything else.
    const QJsonValue versionValue = top.value(kVersionKey);
    const double version = versionValue.toDouble(-1);
    if (!versionValue.isDouble() || version != std::trunc(version) || version < 1)
        return Damaged(QStringLiteral("no valid version"));
    if (version > kTaskListVersion) {
        TaskListParse result;
        result.problem = TaskListParse::Problem::Newer;
        result.error = QStringLiteral("written in version %1 of the format; this program reads up to %2")
                           .arg(qint64(std::min(version, 1e15)))
                           .arg(kTaskListVersion);
        return result;
    }

    const QJsonValue tasksValue = top.value(kTasksKey);
    if (!tasksValue.isArray())
        return Damaged(QStringLiteral("no task array"));
    const QJsonArray array = tasksValue.toArray();
    TaskListParse result;
    result.tasks.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue entry = array.at(i);
        if (!entry.isObject())
            return Damaged(QStringLiteral("task %1 is not an object").arg(i + 1));
        const QJsonObject object = entry.toObject();
        Task task;
        // A text may be missing (it is then empty) but never of another type, nor hold half of a
        // character (an escaped lone surrogate), which no file name has and no write could keep.
        for (const TextField& f : kFields) {
            const QJsonValue value = object.value(QLatin1String(f.key));
            if ((!value.isUndefined() && !value.isString()) || !value.toString().isValidUtf16())
                return Damaged(
                    QStringLiteral("task %1: %2 is not a text").arg(i + 1).arg(QLatin1String(f.key)));
            if (TooLong(value.toString(), kMaxPathBytes))
                return Damaged(QStringLiteral("task %1: %2 is longer than %3 bytes")
                                   .arg(i + 1)
                                   .arg(QLatin1String(f.key))
                                   .arg(kMaxPathBytes));
            task.rec.*SubItemField(f.subItem) = value.toString();
        }
        if (task.rec.InputFile.isEmpty())
            return Damaged(QStringLiteral("task %1 has no input file").arg(i + 1));
        QString problem;
        // The first member that is wrong is named.
        const auto text = [&](QLatin1String key, qsizetype limit) {
            if (!problem.isEmpty())
                return QString();
            QString why;
            const QString value = OptionalText(object, key, limit, &why);
            if (!why.isEmpty())
                problem = QStringLiteral("task %1: %2 %3").arg(i + 1).arg(key).arg(why);
            return value;
        };
        task.statusTip = text(kStatusTipKey, kMaxLongTextBytes);
        task.subfolder = SafeSubfolder(text(kSubfolderKey, kMaxPathBytes));
        task.streams = text(kStreamsKey, kMaxLongTextBytes);
        if (!problem.isEmpty())
            return Damaged(problem);
        // A file of an earlier build has no crop: the task crops as its profile says. A text that
        // names no crop is taken so too, rather than losing the list.
        const QJsonValue crop = object.value(kCropKey);
        if (!crop.isUndefined() && !crop.isString())
            return Damaged(QStringLiteral("task %1: %2 is not a text").arg(i + 1).arg(kCropKey));
        task.crop = NormalizeCropChoice(crop.toString());
        const QJsonValue found = object.value(kCropFoundKey);
        if (!found.isUndefined() && !found.isString())
            return Damaged(QStringLiteral("task %1: %2 is not a text").arg(i + 1).arg(kCropFoundKey));
        if (const QString f = NormalizeCropChoice(found.toString()); f != kCropAuto)
            task.cropFound = f;
        // The program that converted or paused it has ended.
        if (task.status() == TaskStatus::Converting || task.status() == TaskStatus::Paused)
            task.setStatus(TaskStatus::Stopped);
        result.tasks.append(task);
    }
    return result;
}

QByteArray SerializeTaskList(const QVector<Task>& tasks) {
    // Written directly rather than through QJsonDocument, which takes many times as long for a long
    // list; ParseTaskList reads it with QJsonDocument. One task a line keeps the file readable.
    QByteArray out;
    out.reserve(128 + tasks.size() * 400);
    out += "{\n";
    AppendJsonString(out, kFormatKey);
    out += ": ";
    AppendJsonString(out, kFormatName);
    out += ",\n";
    AppendJsonString(out, kVersionKey);
    out += ": " + QByteArray::number(kTaskListVersion) + ",\n";
    AppendJsonString(out, kTasksKey);
    out += ": [";
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        out += i == 0 ? "\n{" : ",\n{";
        bool first = true;
        auto member = [&out, &first](QLatin1String key, const QString& value) {
            out += first ? "\"" : ", \"";
            first = false;
            out += key;
            out += "\": ";
            AppendJsonString(out, value);
        };
        for (const TextField& f : kFields)
            member(QLatin1String(f.key), tasks[i].rec.*SubItemField(f.subItem));
        if (!tasks[i].statusTip.isEmpty())
            member(kStatusTipKey, tasks[i].statusTip);
        if (!tasks[i].subfolder.isEmpty())
            member(kSubfolderKey, tasks[i].subfolder);
        if (!tasks[i].streams.isEmpty())
            member(kStreamsKey, tasks[i].streams);
        if (!tasks[i].crop.isEmpty())
            member(kCropKey, tasks[i].crop);
        if (!tasks[i].cropFound.isEmpty())
            member(kCropFoundKey, tasks[i].cropFound);
        out += '}';
    }
    out += "\n]\n}\n";
    return out;
}

QVector<Task> SnapshotTasks(const TaskListModel& model) {
    QVector<Task> tasks;
    tasks.reserve(model.rowCount());
    // The texts only: the seconds GetTaskData would compute are not saved, and with many rows
    // computing them would be most of the time this takes on the event loop.
    for (int row = 0; row < model.rowCount(); ++row)
        tasks.append(model.storedTask(row));
    return tasks;
}

void AppendTasks(TaskListModel& model, const QVector<Task>& tasks) {
    QSet<QString> known;
    for (int row = 0; row < model.rowCount(); ++row)
        known.insert(model.caption(row));
    for (const Task& task : tasks) {
        if (known.contains(task.rec.InputFile))
            continue;
        known.insert(task.rec.InputFile);
        model.insertTask(model.rowCount(), task);
    }
}

namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A list larger than OwnFile::kTaskListCap, read a line at a time in the layout SerializeTaskList
// writes: the lines up to the one that opens the task array, then one task a line. Each task line is
// read as a list of its own, so every check of ParseTaskList applies to it. Reading stops at the
// first line it cannot use, at a line longer than kTaskLineCap or once kTaskListStreamCap bytes are
// read; the tasks before it are kept, and *why says what stopped it (empty when the list was read
// to its end).
constexpr qint64 kTaskLineCap = 1024 * 1024;
constexpr qint64 kHeaderCap = 4096;

QVector<Task> StreamTaskList(const QString& path, TaskListParse::Problem* problem, QString* why) {
    QVector<Task> tasks;
    *problem = TaskListParse::Problem::Damaged;
    // Opened without waiting and looked at again: only a regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = SystemError(errno);
        return tasks;
    }
    QFile file;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("it is not a regular file");
        return tasks;
    }
    const QString larger =
        QStringLiteral("it is larger than %1").arg(OwnFile::SizeText(OwnFile::kTaskListCap));
    qint64 lineNumber = 0;
    // One line, without its end; false at the end of the file or past a cap (*why says which).
    auto nextLine = [&](QByteArray* line, qint64 cap) {
        if (file.pos() >= OwnFile::kTaskListStreamCap) {
            *why = QStringLiteral("it is larger than %1").arg(OwnFile::SizeText(OwnFile::kTaskListStreamCap));
            return false;
        }
        *line = file.readLine(cap + 1);
        ++lineNumber;
        if (line->isEmpty()) {
            *why = larger + QStringLiteral(" and ends before its last task");
            return false;
        }
        if (!line->endsWith('\n')) {
            if (line->size() > cap) {
                *why = larger + QStringLiteral(" and line %1 is too long").arg(lineNumber);
                return false;
            }
        } else {
            line->chop(1);
        }
        if (line->endsWith('\r'))
            line->chop(1);
        return true;
    };

    QByteArray header;
    QByteArray line;
    do {
        if (!nextLine(&line, kHeaderCap))
            return tasks;
        header += line + '\n';
        if (header.size() > kHeaderCap) {
            *why = larger + QStringLiteral(" and was not written by this program");
            return tasks;
        }
    } while (!line.trimmed().endsWith('['));
    // The header alone must be a list this program reads (its format, its version).
    const TaskListParse head = ParseTaskList(header + "]}");
    if (head.problem != TaskListParse::Problem::None) {
        *problem = head.problem;
        *why = head.error;
        return tasks;
    }
    for (;;) {
        if (!nextLine(&line, kTaskLineCap))
            return tasks;
        QByteArray entry = line.trimmed();
        if (entry == "]" || entry == "]}") {
            // The array's end; the object's end may follow, and nothing else.
            QByteArray rest = entry == "]}" ? QByteArray("}") : QByteArray();
            while (rest.size() < 16 && !file.atEnd())
                rest += file.readLine(16).trimmed();
            if (rest != "}") {
                *why = larger + QStringLiteral(" and has more after its tasks");
                return tasks;
            }
            *problem = TaskListParse::Problem::None;
            return tasks;
        }
        if (entry.endsWith(','))
            entry.chop(1);
        const TaskListParse one = ParseTaskList(header + entry + "]}");
        if (one.problem != TaskListParse::Problem::None || one.tasks.size() != 1) {
            *why = larger + QStringLiteral(" and line %1 is not one task (%2)")
                                .arg(lineNumber)
                                .arg(one.problem == TaskListParse::Problem::None ? QStringLiteral("no task")
                                                                                 : one.error);
            return tasks;
        }
        tasks.append(one.tasks.first());
    }
}

} // namespace

TaskListLoad LoadTaskList(const QString& path) {
    TaskListLoad load;
    const OwnFile::Read read = OwnFile::ReadAtMost(path, OwnFile::kTaskListCap);
    // A link to nothing is set aside like a damaged file: saving would write wherever it points.
    if (read.result == OwnFile::Read::Result::Missing && !QFileInfo(path).isSymLink())
        return load;
    const QString shown = QDir::toNativeSeparators(path);
    if (read.result == OwnFile::Read::Result::NotRegular) {
        // Not a list this program wrote (it writes regular files only) but something put there on
        // purpose, a pipe or a link to a device: moving it away would be a surprise, and writing
        // onto it could block or reach the device. It stays, and this session saves nothing.
        load.mayWrite = false;
        load.message =
            QStringLiteral("The saved task list %1 cannot be read (%2). It is left as it is; the task "
                           "list starts empty and is not saved until the program starts again.")
                .arg(shown, read.reason);
        return load;
    }

    QString kind = QStringLiteral("damaged");
    QString why = read.reason;
    if (read.ok()) {
        const TaskListParse parse = ParseTaskList(read.bytes);
        if (parse.problem == TaskListParse::Problem::None) {
            load.tasks = parse.tasks;
            return load;
        }
        if (parse.problem == TaskListParse::Problem::Newer)
            kind = QStringLiteral("newer");
        why = parse.error;
    } else if (read.result == OwnFile::Read::Result::TooLarge) {
        // A long list this program wrote is read a task at a time; of one that cannot be read to its
        // end, the tasks before the first it cannot use are kept.
        TaskListParse::Problem problem = TaskListParse::Problem::Damaged;
        load.tasks = StreamTaskList(path, &problem, &why);
        if (problem == TaskListParse::Problem::None)
            return load;
        if (problem == TaskListParse::Problem::Newer)
            kind = QStringLiteral("newer");
    }

    const QString aside = SetAsideName(path, kind);
    const QString what = kind == QLatin1String("newer")
                             ? QStringLiteral("The saved task list %1 comes from a newer version (%2).")
                             : QStringLiteral("The saved task list %1 cannot be read (%2).");
    const QString start =
        load.tasks.isEmpty()
            ? QStringLiteral("the task list starts empty")
            : QStringLiteral("the task list starts with its first %1 tasks").arg(load.tasks.size());
    if (QFile::rename(path, aside)) {
        load.setAsidePath = aside;
        load.message = what.arg(shown, why) +
                       QStringLiteral(" It was kept as %1; %2.").arg(QDir::toNativeSeparators(aside), start);
    } else {
        load.mayWrite = false;
        load.message = what.arg(shown, why) +
                       QStringLiteral(" It could not be renamed and stays as it is; %1 and is not saved "
                                      "until the program starts again.")
                           .arg(start);
    }
    return load;
}

bool WriteTaskListFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QString shown = QDir::toNativeSeparators(path);
    QString folderError;
    if (!UserFiles::EnsureDir(QFileInfo(path).absolutePath(), &folderError)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(shown, folderError);
        return false;
    }
    // A temporary file beside the list takes the bytes and replaces the list only when all of them
    // are on the disk. Written with the system's calls, so that a failure names the system's reason
    // ("No space left on device"), which a buffered write loses on the way.
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    auto fail = [&](int code) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(shown, SystemError(code));
        return false;
    };
    if (fd < 0)
        return fail(errno);
    qint64 done = 0;
    int code = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            code = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0 && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(temp.constData());
        return fail(code);
    }
    return true;
}

// ---- the saver ----

TaskListSaver::TaskListSaver(TaskListModel* model, const QString& path, QObject* parent)
    : QObject(parent), model_(model), path_(path) {
    pool_.setMaxThreadCount(1);
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &TaskListSaver::startWrite);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TaskListSaver::schedule);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TaskListSaver::schedule);
    connect(model, &QAbstractItemModel::rowsMoved, this, &TaskListSaver::schedule);
    connect(model, &QAbstractItemModel::dataChanged, this, &TaskListSaver::schedule);
    connect(model, &QAbstractItemModel::modelReset, this, &TaskListSaver::schedule);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TaskListSaver::schedule);
    connect(model, &TaskListModel::hiddenTextChanged, this, &TaskListSaver::schedule);
    // A model that goes first leaves nothing to save.
    connect(model, &QObject::destroyed, this, [this] {
        model_ = nullptr;
        dirty_ = false;
        timer_.stop();
    });
}

TaskListSaver::~TaskListSaver() {
    flush();
}

void TaskListSaver::schedule() {
    dirty_ = true;
    // The first change starts the clock; later ones ride along with the same write.
    if (!timer_.isActive() && !inFlight_)
        timer_.start();
}

void TaskListSaver::startWrite() {
    if (inFlight_ || !dirty_ || !model_)
        return;
    dirty_ = false;
    auto result = std::make_shared<WriteResult>();
    inFlight_ = result;
    // Copying the rows shares their texts; building the JSON and the disk work happen on the worker.
    const QVector<Task> tasks = SnapshotTasks(*model_);
    const QString path = path_;
    pool_.start([this, tasks, path, result] {
        result->ok = WriteTaskListFile(path, SerializeTaskList(tasks), &result->error);
        QMetaObject::invokeMethod(
            this, [this, result] { writeDone(result); }, Qt::QueuedConnection);
    });
}

void TaskListSaver::writeDone(const std::shared_ptr<WriteResult>& result) {
    if (inFlight_ != result)
        return; // flush() already waited for this write and reported it
    inFlight_.reset();
    report(result->ok, result->error);
    if (dirty_)
        timer_.start();
}

void TaskListSaver::report(bool ok, const QString& error) {
    if (ok) {
        failing_ = false;
    } else if (!failing_) {
        failing_ = true;
        emit saveFailed(error);
    }
    emit written(ok);
}

bool TaskListSaver::flush() {
    pool_.waitForDone();
    if (const std::shared_ptr<WriteResult> done = std::exchange(inFlight_, nullptr))
        report(done->ok, done->error);
    timer_.stop();
    if (!dirty_ || !model_)
        return !failing_;
    dirty_ = false;
    QString error;
    const bool ok = WriteTaskListFile(path_, SerializeTaskList(SnapshotTasks(*model_)), &error);
    report(ok, error);
    return ok;
}
