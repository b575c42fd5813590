#include "app/batchrun.h"

#include "app/encoderprocess.h"
#include "app/outputnaming.h"
#include "app/progressparse.h"
#include "app/runleftovers.h"
#include "app/streamfacts.h"
#include "app/taskcommand.h"
#include "app/tasktext.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kTailRecords = 10;

// A percentage for a bar with the range 0..100; values beyond it show as the nearest end.
int Percent(double value) {
    if (!(value > 0)) // also NaN
        return 0;
    if (value >= 100)
        return 100;
    return int(RoundHalfEven(value));
}

// A task's share of the run's seconds: a length that is not known (-1, e.g. after a failed probe)
// counts for nothing, so it can neither shrink the total nor push the bars around.
double KnownSeconds(double seconds) {
    return seconds > 0 ? seconds : 0;
}

// Replaces target with the finished file in one step; an old target is only gone once this succeeds.
bool ReplaceFile(const QString& from, const QString& to, QString& reason) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Records that end an encoder's output whatever went wrong, and so never say why.
bool IsClosingRecord(const QString& text) {
    return text == QLatin1String("Conversion failed!") ||
           text.startsWith(QLatin1String("Exiting normally")) || text.startsWith(QLatin1String("video:")) ||
           text.contains(QLatin1String("Qavg:"));
}

// A record that is no progress, no indented listing (streams, metadata) and no closing record.
bool IsPlainRecord(const QString& text) {
    if (text.trimmed().isEmpty() || text.at(0).isSpace() || IsClosingRecord(text))
        return false;
    return !ProgressSeconds(text) && !text.startsWith(QLatin1String("frame=")) &&
           !text.startsWith(QLatin1String("size="));
}

bool ReadsLikeError(const QString& text) {
    static const QRegularExpression words(
        QStringLiteral("error|invalid|no such|not found|unable|cannot|can't|could not|couldn't|failed|"
                       "permission|denied|unknown|unsupported|not supported|incorrect|too long|no space|"
                       "does not|do not|not divisible|out of"),
        QRegularExpression::CaseInsensitiveOption);
    return IsPlainRecord(text) && words.match(text).hasMatch();
}

} // namespace

QString FailureReason(const QStringList& records) {
    for (qsizetype i = records.size() - 1; i >= 0; --i)
        if (ReadsLikeError(records.at(i)))
            return records.at(i).trimmed();
    for (qsizetype i = records.size() - 1; i >= 0; --i)
        if (IsPlainRecord(records.at(i)))
            return records.at(i).trimmed();
    return {};
}

QString PlainFailureReason(const QStringList& records) {
    struct Cause {
        const char* pattern;
        const char* sentence;
    };
    // Most telling first: an encoder that refuses a size also says that it could not be opened.
    static const Cause kCauses[] = {
        {"does not contain any stream",
         "The source has no track this profile converts: a profile for sound needs a source with sound, "
         "a profile for pictures only needs a source with a picture."},
        {"Invalid data found when processing input|moov atom not found|could not find codec parameters",
         "The source cannot be read: it is damaged, incomplete, or not a video."},
        {"No space left on device", "The disk of the output folder is full."},
        {"Permission denied",
         "Permission denied: the source cannot be read, or the output folder cannot be written."},
        {"No such file or directory", "A file or folder of this task no longer exists."},
        {"not divisible by 2", "The codec needs an even width and height: choose a size with even numbers."},
        {"only possible from text to text or bitmap to bitmap",
         "A subtitle track made of pictures cannot become text subtitles: choose \"First video and audio\" "
         "under Streams."},
        {"sample rate.*not supported|Specified sample rate",
         "The audio codec does not take this sample rate: choose another one."},
        {"Unknown encoder|Encoder not found|Unknown decoder",
         "The installed encoder lacks a codec this task needs."},
    };
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> out;
        for (const Cause& cause : kCauses)
            out.emplace_back(QString::fromLatin1(cause.pattern), QRegularExpression::CaseInsensitiveOption);
        return out;
    }();
    for (size_t i = 0; i < patterns.size(); ++i) {
        for (const QString& record : records) {
            if (patterns[i].match(record).hasMatch())
                return QString::fromLatin1(kCauses[i].sentence);
        }
    }
    return {};
}

// One task while its encoder runs: everything that belongs to it alone, so that tasks run side by
// side without sharing anything but the run's totals.
struct TaskRun {
    BatchTask task;
    std::unique_ptr<EncoderProcess> process;
    double taskTime = 0; // seconds written so far, as the encoder reports them
    int percent = 0;     // of the task's own clip length
    QStringList tail;
    QString lastError; // the last record of the whole output that reads like an error
    QString target;
    QString temp;
};

struct BatchRun::Impl {
    BatchRun* q;
    BatchSettings settings;
    QVector<BatchTask> tasks;
    OutputNaming naming;
    TempRecord record;
    std::vector<std::unique_ptr<TaskRun>> active; // in the order the tasks started
    qsizetype next = 0;
    int capacity = 1;
    bool running = false;
    bool stopping = false;
    bool startFailure = false;
    quint64 generation = 0; // changes whenever a run ends: tells stale queued work and ended runs
    double totalSeconds = 0;
    double doneSeconds = 0;
    int currentPercent = 0;
    int totalPercent = 0;
    int failed = 0;
    QVector<Failure> failures;
    int dispatching = 0; // > 0 while a slot runs inside an encoder's record signal

    explicit Impl(BatchRun* owner) : q(owner) {}
    ~Impl() { discardActive(); }

    void queueFill();
    void fill();
    void startTask(const BatchTask& task);
    void failUnstarted(const BatchTask& task, const QString& reason);
    void onRecord(TaskRun* run, const QString& text);
    void onFinished(TaskRun* run, EncoderProcess::Outcome outcome, int exitCode);
    int computeTotal() const;
    void emitCurrent();
    void endRun(End end);
    std::unique_ptr<TaskRun> take(TaskRun* run);
    void discardActive();
    void forget(const QString& temp);
};

void BatchRun::Impl::queueFill() {
    // A queued start lets a Stop that arrives between two tasks be handled before anything starts.
    const quint64 gen = generation;
    QTimer::singleShot(0, q, [this, gen] {
        if (gen == generation)
            fill();
    });
}

void BatchRun::Impl::fill() {
    if (!running)
        return;
    if (stopping) {
        if (active.empty())
            endRun(startFailure ? End::StartFailed : End::Stopped);
        return;
    }
    const quint64 gen = generation;
    const bool hadCurrent = !active.empty();
    while (gen == generation && !stopping && int(active.size()) < capacity && next < tasks.size())
        startTask(tasks.at(next++));
    if (gen != generation)
        return; // a slot ended the run
    if (active.empty()) {
        // Stopped by a slot of a task that failed before it started, or done.
        endRun(stopping ? (startFailure ? End::StartFailed : End::Stopped) : End::Completed);
        return;
    }
    if (!hadCurrent)
        emitCurrent();
}

void BatchRun::Impl::failUnstarted(const BatchTask& task, const QString& reason) {
    ++failed;
    failures.append({task.row, task.rec.InputFile, reason});
    doneSeconds += KnownSeconds(task.rec.ClipLengthSec);
    const quint64 gen = generation;
    emit q->taskFinished(task.row, kStatusFailed, reason);
    if (gen != generation)
        return;
    totalPercent = computeTotal();
    emit q->progressChanged(active.empty() ? 0 : currentPercent, totalPercent);
}

void BatchRun::Impl::startTask(const BatchTask& task) {
    // A task that cannot work is not handed to an encoder, which would make something else of it.
    if (const QString reason = MissingTrackReason(settings.switches, task.streams); !reason.isEmpty()) {
        failUnstarted(task, reason);
        return;
    }
    auto run = std::make_unique<TaskRun>();
    run->task = task;
    const ltvItemData& rec = run->task.rec;

    OutputNaming::Task naming_task;
    naming_task.outputDir = settings.outputDir;
    if (const QString sub = SafeSubfolder(task.subfolder); !sub.isEmpty()) {
        // The tree below the added folder is kept below the output folder. A folder that cannot be
        // made lets the encoder fail, which says why.
        naming_task.outputDir = EnsureBackslash(settings.outputDir) + sub;
        QDir().mkpath(naming_task.outputDir);
    }
    naming_task.newFileName = rec.NewFileName;
    naming_task.profileExt = settings.profileExt;
    naming_task.inputFile = rec.InputFile;
    naming_task.row = run->task.row;
    naming_task.renameChosen = settings.renameChosen && settings.renameChosen();
    run->target = naming.targetFor(naming_task);
    run->temp = TempOutputPath(run->target);
    {
        // Reserve the name; the encoder is told to overwrite it. A folder that cannot be written
        // makes the encoder fail, which reports the reason. Only a file made here is recorded.
        QFile reserve(run->temp);
        if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            reserve.close();
            record.add(run->temp);
        }
    }

    // The same clip switches as the command-line text shows.
    QStringList clipArgs;
    if (rec.ClipStartSec != rec.StartSec)
        clipArgs << QStringLiteral("-ss") << rec.ClipStartText;
    if (rec.ClipLengthSec != rec.LengthSec)
        clipArgs << QStringLiteral("-t") << QString::number(RoundHalfEven(rec.ClipLengthSec));
    const QString switches = TaskSwitches(settings.switches, settings.profileExt, task.streams);
    const QStringList args = QStringList{QStringLiteral("-y"), QStringLiteral("-i"), rec.InputFile} +
                             EncoderProcess::splitSwitches(switches) + clipArgs + QStringList{run->temp};
    const QString commandLine = TaskCommandText(rec, switches, run->target);

    run->process = std::make_unique<EncoderProcess>(settings.encoderPath);
    TaskRun* raw = run.get();
    QObject::connect(raw->process.get(), &EncoderProcess::record, q, [this, raw](const QString& text) {
        ++dispatching;
        onRecord(raw, text);
        --dispatching;
    });
    QObject::connect(
        raw->process.get(), &EncoderProcess::finished, q,
        [this, raw](EncoderProcess::Outcome outcome, int code) { onFinished(raw, outcome, code); });
    active.push_back(std::move(run));

    raw->process->start(args);
    emit q->taskStarted(raw->task.row, FileNamePart(rec.InputFile), commandLine);
}

int BatchRun::Impl::computeTotal() const {
    if (totalSeconds == 0)
        return totalPercent;
    // A running task counts with its position, never with more than its length: an encoder that
    // reports a little beyond the clip must not push the total above what it counts once finished,
    // which with several tasks at once would make the bar and the estimate step back.
    double seconds = doneSeconds;
    for (const auto& run : active) {
        const double length = run->task.rec.ClipLengthSec;
        if (length > 0)
            seconds += qMin(run->taskTime, length);
        else if (length == 0)
            seconds += run->taskTime;
    }
    return Percent(seconds / totalSeconds * 100);
}

void BatchRun::Impl::emitCurrent() {
    if (active.empty())
        return;
    const TaskRun& front = *active.front();
    emit q->currentTaskChanged(front.task.row, FileNamePart(front.task.rec.InputFile));
}

void BatchRun::Impl::onRecord(TaskRun* run, const QString& text) {
    run->tail << text;
    if (run->tail.size() > kTailRecords)
        run->tail.removeFirst();
    if (ReadsLikeError(text))
        run->lastError = text.trimmed();
    if (const auto seconds = ProgressSeconds(text); seconds && *seconds > run->taskTime)
        run->taskTime = *seconds;

    const double length = run->task.rec.ClipLengthSec;
    const quint64 gen = generation;
    if (length > 0) {
        const int percent = Percent(run->taskTime / length * 100);
        if (percent != run->percent) {
            run->percent = percent;
            emit q->taskProgress(run->task.row, percent);
            if (gen != generation)
                return; // a slot ended the run, and run with it
        }
    }
    const int current = (length > 0 && run == active.front().get()) ? run->percent : currentPercent;
    const int total = computeTotal();
    if (current == currentPercent && total == totalPercent)
        return;
    currentPercent = current;
    totalPercent = total;
    emit q->progressChanged(currentPercent, totalPercent);
}

std::unique_ptr<TaskRun> BatchRun::Impl::take(TaskRun* run) {
    for (auto it = active.begin(); it != active.end(); ++it) {
        if (it->get() == run) {
            std::unique_ptr<TaskRun> owned = std::move(*it);
            active.erase(it);
            return owned;
        }
    }
    return nullptr;
}

void BatchRun::Impl::forget(const QString& temp) {
    QFile::remove(temp);
    record.remove(temp);
}

void BatchRun::Impl::onFinished(TaskRun* raw, EncoderProcess::Outcome outcome, int exitCode) {
    const bool wasCurrent = !active.empty() && active.front().get() == raw;
    std::unique_ptr<TaskRun> run = take(raw);
    if (!run)
        return;
    // The process is inside its own signal: let it go once the signal has returned.
    EncoderProcess* process = run->process.release();
    QObject::disconnect(process, nullptr, q, nullptr);
    process->deleteLater();

    const quint64 gen = generation;
    const int row = run->task.row;
    const bool succeeded = outcome == EncoderProcess::Outcome::Exited && exitCode == 0 && !stopping;
    QString failure;
    if (succeeded && ReplaceFile(run->temp, run->target, failure)) {
        record.remove(run->temp);
        doneSeconds += KnownSeconds(run->task.rec.ClipLengthSec);
        emit q->taskFinished(row, kStatusComplete, run->tail.join(u'\n'));
    } else {
        forget(run->temp);
        if (outcome == EncoderProcess::Outcome::FailedToStart) {
            ++failed;
            QStringList tail = run->tail;
            tail << process->errorString();
            failures.append({row, run->task.rec.InputFile, process->errorString()});
            const bool first = !startFailure;
            if (first) {
                // Nothing more is started; tasks that did start are stopped, and the run ends once
                // they have gone.
                startFailure = true;
                stopping = true;
                for (auto& other : active)
                    other->process->stop();
            }
            emit q->taskFinished(row, kStatusFailed, tail.join(u'\n'));
            if (first && gen == generation)
                emit q->startFailed(row, QStringLiteral("Error on CreateProcess()"));
        } else if (stopping || outcome == EncoderProcess::Outcome::Stopped) {
            emit q->taskFinished(row, kStatusStop, run->tail.join(u'\n'));
        } else {
            ++failed;
            QStringList tail = run->tail;
            QString reason = run->lastError.isEmpty() ? FailureReason(run->tail) : run->lastError;
            // What it means comes first; the encoder's own lines follow for those who read them.
            if (const QString plain = PlainFailureReason(run->tail + QStringList{run->lastError});
                !plain.isEmpty() && failure.isEmpty()) {
                tail.prepend(plain);
                reason = reason.isEmpty() ? plain : plain + QStringLiteral(" (") + reason + u')';
            }
            if (!failure.isEmpty()) {
                reason = QStringLiteral("Could not rename the output onto %1: %2").arg(run->target, failure);
                tail << reason;
            } else if (reason.isEmpty()) {
                reason = outcome == EncoderProcess::Outcome::Crashed
                             ? QStringLiteral("The encoder crashed.")
                             : QStringLiteral("The encoder ended with exit code %1.").arg(exitCode);
            }
            failures.append({row, run->task.rec.InputFile, reason});
            doneSeconds += KnownSeconds(run->task.rec.ClipLengthSec);
            emit q->taskFinished(row, kStatusFailed, tail.join(u'\n'));
        }
    }

    if (gen != generation || !running)
        return; // a slot of taskFinished ended the run
    if (stopping) {
        if (active.empty())
            endRun(startFailure ? End::StartFailed : End::Stopped);
        return;
    }
    if (next < tasks.size() || !active.empty()) {
        if (wasCurrent)
            currentPercent = active.empty() ? 0 : active.front()->percent;
        totalPercent = computeTotal();
        emit q->progressChanged(currentPercent, totalPercent);
        if (gen != generation)
            return;
        if (wasCurrent)
            emitCurrent();
        if (gen != generation)
            return;
    }
    queueFill();
}

void BatchRun::Impl::endRun(End end) {
    running = false;
    stopping = false;
    ++generation;
    emit q->finished(end, failed, int(tasks.size()));
}

void BatchRun::Impl::discardActive() {
    for (auto& run : active) {
        if (run->process) {
            QObject::disconnect(run->process.get(), nullptr, q, nullptr);
            if (dispatching > 0) {
                // Called from inside an encoder's own signal: it must outlive that signal. It is
                // told to stop now and killed when deleted, at the latest together with this run.
                EncoderProcess* process = run->process.release();
                process->setParent(q);
                process->stop();
                process->deleteLater();
            } else {
                run->process.reset(); // kills a child that still runs
            }
        }
        forget(run->temp);
    }
    active.clear();
}

BatchRun::BatchRun(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

BatchRun::~BatchRun() = default;

void BatchRun::start(const BatchSettings& settings, const QVector<BatchTask>& tasks) {
    if (d->running)
        return;
    d->settings = settings;
    d->tasks = tasks;
    d->next = 0;
    d->capacity = qBound(1, settings.simultaneousTasks, kMaxSimultaneousTasks);
    d->running = true;
    d->stopping = false;
    d->startFailure = false;
    d->doneSeconds = 0;
    d->totalSeconds = 0;
    d->currentPercent = 0;
    d->totalPercent = 0;
    d->failed = 0;
    d->failures.clear();
    QStringList inputs;
    for (const BatchTask& task : tasks) {
        d->totalSeconds += KnownSeconds(task.rec.ClipLengthSec);
        inputs << task.rec.InputFile;
    }
    d->naming.reset(inputs);
    d->record = TempRecord(settings.stateDir);
    d->record.removeLeftovers(settings.outputDir);
    ++d->generation;
    d->queueFill();
}

void BatchRun::stop() {
    if (!d->running || d->stopping)
        return;
    d->stopping = true;
    // With no encoder running the queued start of the next task sees the flag and ends the run.
    for (auto& run : d->active)
        run->process->stop();
}

void BatchRun::abort() {
    if (!d->running)
        return;
    std::vector<std::pair<int, QString>> stopped;
    for (const auto& run : d->active)
        stopped.emplace_back(run->task.row, run->tail.join(u'\n'));
    d->discardActive();
    for (const auto& [row, tail] : stopped)
        emit taskFinished(row, kStatusStop, tail);
    d->endRun(End::Stopped);
}

bool BatchRun::isRunning() const {
    return d->running;
}

int BatchRun::currentRow() const {
    return d->active.empty() ? -1 : d->active.front()->task.row;
}

QVector<int> BatchRun::runningRows() const {
    QVector<int> rows;
    for (const auto& run : d->active)
        rows << run->task.row;
    return rows;
}

double BatchRun::totalSeconds() const {
    return d->totalSeconds;
}

int BatchRun::currentPercent() const {
    return d->currentPercent;
}

int BatchRun::totalPercent() const {
    return d->totalPercent;
}

QVector<BatchRun::Failure> BatchRun::failures() const {
    return d->failures;
}
