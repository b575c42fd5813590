#include "core/run/batchrun.h"

#include "core/arguments/taskswitches.h"
#include "core/encoder/encoderprocess.h"
#include "core/encoder/progressparse.h"
#include "core/output/outputcheck.h"
#include "core/output/outputnaming.h"
#include "core/probing/probeclient.h"
#include "core/probing/streamfacts.h"
#include "core/run/runleftovers.h"
#include "core/tasks/taskcommand.h"
#include "core/text/tasktext.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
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

// Records that end an encoder's output whatever went wrong, and so never say why.
bool IsClosingRecord(const QString& text) {
    return text == QLatin1String("Conversion failed!") ||
           text.startsWith(QLatin1String("Exiting normally")) || text.startsWith(QLatin1String("video:")) ||
           text.contains(QLatin1String("Qavg:"));
}

// A record that is no progress, no indented listing (streams, metadata) and no closing record.
bool IsPlainRecord(const QString& text) {
    // the encoder's banner says only which build it is
    if (text.trimmed().isEmpty() || text.at(0).isSpace() || IsClosingRecord(text) ||
        text.startsWith(QLatin1String("ffmpeg version ")))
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

// A record in which the reader of the source says the file is damaged or ends before its index says.
bool SaysSourceDamaged(const QString& text) {
    static const QRegularExpression words(
        QStringLiteral("partial file|corrupt input packet|Packet corrupt|Invalid data found when processing "
                       "input|Error while decoding stream|error while decoding|File ended prematurely|"
                       "Truncating packet|Read error at pos|Invalid NAL unit size|Error splitting "
                       "the input into NAL units|Header missing|concealing [0-9]+ (DC|AC|MV) errors"),
        QRegularExpression::CaseInsensitiveOption);
    // the headers of the files quote their names, which may hold any words
    return !text.isEmpty() && !text.at(0).isSpace() && !text.startsWith(QLatin1String("Input #")) &&
           !text.startsWith(QLatin1String("Output #")) && words.match(text).hasMatch();
}

// What a failed task shows of the encoder's console text: the records that read like an error or say
// the source is damaged, from anywhere in it, then what is left of its last records without the
// banner, the listings of the files and streams, progress, and the encoders' closing statistics.
QStringList RelevantRecords(const QStringList& telling, const QStringList& tail) {
    static const QRegularExpression component(QStringLiteral("^\\[[^\\]]+ @ 0x[0-9a-f]+\\] "));
    const auto noise = [](const QString& record) {
        if (!IsPlainRecord(record))
            return true;
        for (const char* start : {"ffmpeg version ", "Input #", "Output #", "Stream mapping:", "Press [q]"}) {
            if (record.startsWith(QLatin1String(start)))
                return true;
        }
        // an encoder's or reader's own line is kept only when it tells of a problem
        return component.match(record).hasMatch() && !ReadsLikeError(record) && !SaysSourceDamaged(record);
    };
    QStringList lines;
    for (const QString& record : telling) {
        if (!tail.contains(record) && !noise(record))
            lines << record;
    }
    for (const QString& record : tail) {
        if (!noise(record))
            lines << record;
    }
    lines.removeDuplicates();
    return lines;
}

} // namespace

QString DamagedSourceSentence(double seconds) {
    return QStringLiteral("The source file is damaged or ends early (at %1).")
        .arg(SecondsToTime(std::round(std::max(0.0, seconds))));
}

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

QString SwitchesOf(const BatchSettings& settings, const Task& task) {
    return TaskSwitches(settings.switches, settings.profileExt, task.streams, true, task.crop, task.cropFound);
}

QStringList ArgumentsOf(const BatchSettings& settings, const Task& task, const QString& output) {
    return TaskArguments(task.rec, SwitchesOf(settings, task), output, InputSwitches(task.streams));
}

OutputNaming::Task NamingRequest(const BatchSettings& settings, const BatchTask& task, bool renameChosen) {
    OutputNaming::Task request;
    request.outputDir = settings.outputDir;
    // The tree below the added folder is kept below the output folder.
    if (const QString sub = SafeSubfolder(task.subfolder); !sub.isEmpty())
        request.outputDir = EnsureBackslash(settings.outputDir) + sub;
    request.newFileName = task.rec.NewFileName;
    request.profileExt = settings.profileExt;
    request.inputFile = task.rec.InputFile;
    request.row = task.row;
    request.renameChosen = renameChosen;
    return request;
}

// One task from the start of its encoder until its output is in place: everything that belongs to it
// alone, so that tasks run side by side without sharing anything but the run's totals.
struct TaskRun {
    BatchTask task;
    std::unique_ptr<EncoderProcess> process;
    double taskTime = 0; // seconds written so far, as the encoder reports them
    int percent = 0;     // of the task's own clip length
    QStringList tail;
    QString lastError;       // the last record of the whole output that reads like an error
    QStringList telling;     // the records of the whole output that tell why a task may fail
    bool converting = false; // the encoder has begun to write the output
    bool damaged = false;    // the reader of the source said it is damaged or ends early
    QStringList writeErrors; // records saying the output could not be written whole
    OutputNaming::Task naming;
    QStringList arguments; // as the encoder got them
    QString target;
    QString temp;
    bool checking = false; // the encoder has ended well; the prober reads the output back
    // The output fell short of the length the source's header gives: the prober reads the source
    // through (still part of the check) to learn how much its media holds.
    bool measuring = false;
    ProbeResult output; // what the check of the output found, kept while the source is measured
};

struct BatchRun::Impl {
    BatchRun* q;
    BatchSettings settings;
    QVector<BatchTask> tasks;
    OutputNaming naming;
    TempRecord record;
    std::unique_ptr<ProbeClient> checker;
    std::vector<std::unique_ptr<TaskRun>> active; // in the order the tasks started
    qsizetype next = 0;
    int capacity = 1;
    bool running = false;
    bool stopping = false;
    bool paused = false;
    bool held = false;
    bool startFailure = false;
    quint64 generation = 0; // changes whenever a run ends: tells stale queued work and ended runs
    double totalSeconds = 0;
    double doneSeconds = 0;
    int currentPercent = 0;
    int totalPercent = 0;
    int failed = 0;
    QVector<Failure> failures;
    QHash<int, QString> trashed; // row: where the earlier file its output replaced is in the trash
    int dispatching = 0; // > 0 while a slot runs inside an encoder's record signal

    explicit Impl(BatchRun* owner) : q(owner) {}
    ~Impl() { discardActive(); }

    void queueFill();
    void fill();
    void startTask(const BatchTask& task);
    void failUnstarted(const BatchTask& task, const QString& reason);
    void onRecord(TaskRun* run, const QString& text);
    void onFinished(TaskRun* run, EncoderProcess::Outcome outcome, int exitCode);
    void onChecked(const QString& path, const ProbeResult& result, const QString& error);
    void putInPlace(TaskRun* run);
    void fail(TaskRun* run, const QString& sentence, const QString& reason);
    QString damagedSentence(const TaskRun* run) const;
    void finish(TaskRun* run, TaskStatus status, const QString& detail, const QString& output);
    void afterTask(bool wasCurrent);
    int computeTotal() const;
    void emitCurrent();
    void endRun(End end);
    std::unique_ptr<TaskRun> take(TaskRun* run);
    void discardActive();
    void forget(const QString& temp);
    // The run may end inside the checker's own signal: it goes once that has returned (or with the
    // engine, whichever comes first).
    void dropChecker() {
        if (!checker)
            return;
        QObject::disconnect(checker.get(), nullptr, q, nullptr);
        checker->setParent(q);
        checker.release()->deleteLater();
    }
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
    if (paused)
        return; // resume() fills again
    const quint64 gen = generation;
    const bool hadCurrent = !active.empty();
    // A slot of taskStarted may hold the run: the next task then waits for resume().
    while (gen == generation && !stopping && !paused && int(active.size()) < capacity && next < tasks.size())
        startTask(tasks.at(next++));
    if (gen != generation)
        return; // a slot ended the run
    if (active.empty()) {
        if ((held || paused) && !stopping)
            return; // tasks are still to join, or resume() fills again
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
    emit q->taskFinished(task.row, TaskStatus::Failed, reason, QString());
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

    run->naming = NamingRequest(settings, task, settings.renameChosen && settings.renameChosen());
    if (!SafeSubfolder(task.subfolder).isEmpty()) {
        // A folder that cannot be made lets the encoder fail, which says why.
        QDir().mkpath(run->naming.outputDir);
    }
    run->target = naming.targetFor(run->naming);
    // A name the folder cannot hold would only fail once the whole file has been encoded.
    const QByteArray name = QFile::encodeName(FileNamePart(run->target));
    if (const int limit = FileNameLimit(run->naming.outputDir); name.size() > limit) {
        failUnstarted(task,
                      QStringLiteral("The output name %1 is longer than the output folder takes (%2 of at "
                                     "most %3 bytes): choose a shorter name.")
                          .arg(FileNamePart(run->target))
                          .arg(name.size())
                          .arg(limit));
        return;
    }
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

    run->arguments = ArgumentsOf(settings, run->task, run->temp);
    const QString commandLine =
        CommandText(settings.encoderPath, ArgumentsOf(settings, run->task, run->target));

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

    raw->process->start(raw->arguments);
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
    const bool error = ReadsLikeError(text);
    const bool damage = SaysSourceDamaged(text);
    if (error)
        run->lastError = text.trimmed();
    if (text.startsWith(QLatin1String("Output #")) || ProgressSeconds(text))
        run->converting = true;
    if (run->converting && damage)
        run->damaged = true;
    if ((error || damage) && run->telling.size() < kTailRecords)
        run->telling << text;
    if (IsOutputWriteError(text) && run->writeErrors.size() < kTailRecords)
        run->writeErrors << text.trimmed();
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
    // The record lets go of a file only once it is gone, so that a later run still removes one that
    // could not be removed now (a folder made read-only, a disk gone away).
    record.discard(temp);
}

void BatchRun::Impl::onFinished(TaskRun* raw, EncoderProcess::Outcome outcome, int exitCode) {
    TaskRun* run = nullptr;
    for (const auto& owned : active) {
        if (owned.get() == raw)
            run = raw;
    }
    if (!run)
        return;
    // The process is inside its own signal: let it go once the signal has returned.
    EncoderProcess* process = run->process.release();
    QObject::disconnect(process, nullptr, q, nullptr);
    process->deleteLater();

    if (outcome == EncoderProcess::Outcome::Exited && exitCode == 0 && !stopping) {
        // An encoder that could not write its output whole may still end with 0.
        if (!run->writeErrors.isEmpty()) {
            fail(run, WriteFailureSentence(run->writeErrors), run->writeErrors.constLast());
            return;
        }
        run->checking = true;
        checker->probe(run->temp);
        return;
    }
    if (outcome == EncoderProcess::Outcome::FailedToStart) {
        const quint64 gen = generation;
        const int row = run->task.row;
        const bool first = !startFailure;
        if (first) {
            // Nothing more is started; tasks that did start are stopped, and the run ends once they
            // have gone.
            startFailure = true;
            stopping = true;
            for (auto& other : active) {
                if (other->process)
                    other->process->stop();
            }
        }
        ++failed;
        failures.append({row, run->task.rec.InputFile, process->errorString()});
        QStringList tail = run->tail;
        tail << process->errorString();
        std::unique_ptr<TaskRun> owned = take(run);
        forget(owned->temp);
        emit q->taskFinished(row, TaskStatus::Failed, tail.join(u'\n'), QString());
        if (first && gen == generation)
            emit q->startFailed(row, QStringLiteral("Error on CreateProcess()"));
        if (gen == generation && running && active.empty())
            endRun(End::StartFailed);
        return;
    }
    if (stopping || outcome == EncoderProcess::Outcome::Stopped) {
        finish(run, TaskStatus::Stopped, run->tail.join(u'\n'), QString());
        return;
    }
    const QString reason = run->lastError.isEmpty() ? FailureReason(run->tail) : run->lastError;
    const QString plain =
        run->damaged ? damagedSentence(run) : PlainFailureReason(run->tail + QStringList{run->lastError});
    const QString ended = outcome == EncoderProcess::Outcome::Crashed
                              ? QStringLiteral("The encoder crashed.")
                              : QStringLiteral("The encoder ended with exit code %1.").arg(exitCode);
    fail(run, plain, reason.isEmpty() ? ended : reason);
}

void BatchRun::Impl::onChecked(const QString& path, const ProbeResult& result, const QString& error) {
    TaskRun* run = nullptr;
    for (const auto& owned : active) {
        if (owned->checking && path == (owned->measuring ? owned->task.rec.InputFile : owned->temp)) {
            run = owned.get();
            break;
        }
    }
    if (!run)
        return; // a task that was stopped meanwhile
    if (stopping) {
        run->checking = false;
        finish(run, TaskStatus::Stopped, run->tail.join(u'\n'), QString());
        return;
    }
    OutputExpectation expected =
        ExpectedOutput(run->arguments, run->task.streams, run->task.rec.ClipLengthSec, settings.profileExt);
    ProbeResult output = result;
    QString outputError = error;
    if (run->measuring) {
        const ltvItemData& rec = run->task.rec;
        expected = WithMeasuredSource(expected, result, error,
                                      rec.ClipStartSec != rec.StartSec ? rec.ClipStartSec : 0);
        output = run->output;
        outputError.clear();
        run->measuring = false;
    } else if (!run->damaged && FallsShortOnly(expected, result, error)) {
        // The header's length may claim more than the source's media holds: measure it before
        // calling the output short. A source whose reader said it is damaged or ends early is not
        // measured: its output is short for that reason, and the task says so.
        run->output = result;
        run->measuring = true;
        checker->probe(run->task.rec.InputFile);
        return;
    }
    run->checking = false;
    if (const QString problem = OutputProblem(expected, output, outputError); !problem.isEmpty()) {
        // A source that breaks off makes a short output: the cause comes first.
        fail(run, run->damaged ? damagedSentence(run) : problem, problem);
        return;
    }
    putInPlace(run);
}

void BatchRun::Impl::putInPlace(TaskRun* run) {
    // With rename chosen the name is claimed only now, in one step that fails when anybody (another
    // run, another program, another machine on a shared folder) took it since the task started; the
    // task then takes the next free indexed name. Overwrite replaces, but only with a checked output.
    const bool replace = !run->naming.renameChosen;
    QString error;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString inTrash;
        switch (MoveIntoPlace(run->temp, run->target, replace, &error, &inTrash)) {
        case PlaceResult::Done:
            if (!inTrash.isEmpty())
                trashed.insert(run->task.row, inTrash);
            record.remove(run->temp);
            finish(run, TaskStatus::Complete, run->tail.join(u'\n'), run->target);
            return;
        case PlaceResult::Taken:
            run->target = naming.targetFor(run->naming);
            continue;
        case PlaceResult::Failed:
            break;
        }
        break;
    }
    if (error.isEmpty())
        error = QStringLiteral("every name is taken");
    const QString reason = QStringLiteral("Could not rename the output onto %1: %2").arg(run->target, error);
    fail(run, reason, reason);
}

QString BatchRun::Impl::damagedSentence(const TaskRun* run) const {
    // Where in the source the encoder got to: the clip's start plus what it wrote.
    const double start = run->task.rec.ClipStartSec > 0 ? run->task.rec.ClipStartSec : 0;
    return DamagedSourceSentence(start + run->taskTime);
}

void BatchRun::Impl::fail(TaskRun* run, const QString& sentence, const QString& reason) {
    ++failed;
    failures.append({run->task.row, run->task.rec.InputFile,
                     sentence.isEmpty() || sentence == reason
                         ? reason
                         : sentence + QStringLiteral(" (") + reason + u')'});
    // What it means comes first; the encoder's lines that tell why follow for those who read them.
    QStringList detail = RelevantRecords(run->telling, run->tail);
    // The line that said why is kept in sight even when later lines pushed it out of the tail.
    if (!reason.isEmpty() && reason != sentence && !detail.contains(reason))
        detail.prepend(reason);
    if (!sentence.isEmpty())
        detail.prepend(sentence);
    finish(run, TaskStatus::Failed, detail.join(u'\n'), QString());
}

void BatchRun::Impl::finish(TaskRun* raw, TaskStatus status, const QString& detail, const QString& output) {
    const bool wasCurrent = !active.empty() && active.front().get() == raw;
    std::unique_ptr<TaskRun> run = take(raw);
    if (!run)
        return;
    if (status != TaskStatus::Complete)
        forget(run->temp);
    if (status != TaskStatus::Stopped)
        doneSeconds += KnownSeconds(run->task.rec.ClipLengthSec);
    const quint64 gen = generation;
    emit q->taskFinished(run->task.row, status, detail, output);
    if (gen != generation || !running)
        return; // a slot of taskFinished ended the run
    afterTask(wasCurrent);
}

void BatchRun::Impl::afterTask(bool wasCurrent) {
    const quint64 gen = generation;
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
    paused = false;
    held = false;
    ++generation;
    dropChecker();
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
    d->paused = false;
    d->held = false;
    d->startFailure = false;
    d->doneSeconds = 0;
    d->totalSeconds = 0;
    d->currentPercent = 0;
    d->totalPercent = 0;
    d->failed = 0;
    d->failures.clear();
    d->trashed.clear();
    QStringList inputs;
    for (const BatchTask& task : tasks) {
        d->totalSeconds += KnownSeconds(task.rec.ClipLengthSec);
        inputs << task.rec.InputFile;
    }
    d->naming.reset(inputs);
    d->record = TempRecord(settings.stateDir);
    d->record.removeLeftovers(settings.outputDir);
    if (const QString problem = d->record.problem(); !problem.isEmpty()) {
        const quint64 gen = d->generation + 1;
        QTimer::singleShot(0, this, [this, gen, problem] {
            if (gen == d->generation)
                emit warning(problem);
        });
    }
    // Every output is read back before it counts; a prober of its own keeps the checks apart from
    // the probes of files being added meanwhile. Reading a large output through takes a while.
    d->dropChecker();
    d->checker = std::make_unique<ProbeClient>(settings.proberPath);
    d->checker->setChecking(true);
    d->checker->setTimeLimit(10 * 60 * 1000);
    d->checker->setMaxInFlight(1);
    connect(d->checker.get(), &ProbeClient::probed, this,
            [this](const QString& path, const ProbeResult& result, const QString& error) {
                d->onChecked(path, result, error);
            });
    ++d->generation;
    d->queueFill();
}

void BatchRun::append(const QVector<BatchTask>& tasks) {
    if (!d->running || d->stopping || tasks.isEmpty())
        return;
    for (const BatchTask& task : tasks) {
        d->tasks.append(task);
        d->totalSeconds += KnownSeconds(task.rec.ClipLengthSec);
        d->naming.protect(task.rec.InputFile);
    }
    d->totalPercent = d->computeTotal();
    emit progressChanged(d->currentPercent, d->totalPercent);
    d->queueFill();
}

void BatchRun::stop() {
    if (!d->running || d->stopping)
        return;
    d->stopping = true;
    // With no encoder running the queued start of the next task sees the flag and ends the run; a
    // task whose output is being read back ends as stopped from the event loop.
    bool checking = false;
    for (auto& run : d->active) {
        if (run->process)
            run->process->stop();
        checking = checking || run->checking;
    }
    if (checking) {
        const quint64 gen = d->generation;
        QTimer::singleShot(0, this, [this, gen] {
            if (gen != d->generation)
                return;
            std::vector<TaskRun*> checking;
            for (const auto& run : d->active) {
                if (run->checking)
                    checking.push_back(run.get());
            }
            for (TaskRun* run : checking) {
                if (gen != d->generation)
                    return;
                run->checking = false;
                d->finish(run, TaskStatus::Stopped, run->tail.join(u'\n'), QString());
            }
        });
    }
    if (d->paused) {
        d->paused = false;
        emit pausedChanged(false);
    }
    if (d->active.empty())
        d->queueFill();
}

void BatchRun::abort() {
    if (!d->running)
        return;
    std::vector<std::pair<int, QString>> stopped;
    for (const auto& run : d->active)
        stopped.emplace_back(run->task.row, run->tail.join(u'\n'));
    d->discardActive();
    for (const auto& [row, tail] : stopped)
        emit taskFinished(row, TaskStatus::Stopped, tail, QString());
    d->endRun(End::Stopped);
}

void BatchRun::pause() {
    if (!d->running || d->stopping || d->paused)
        return;
    d->paused = true;
    for (auto& run : d->active) {
        if (run->process)
            run->process->pause();
    }
    emit pausedChanged(true);
}

void BatchRun::resume() {
    if (!d->running || !d->paused)
        return;
    d->paused = false;
    for (auto& run : d->active) {
        if (run->process)
            run->process->resume();
    }
    emit pausedChanged(false);
    d->queueFill();
}

void BatchRun::hold(bool on) {
    if (d->held == on)
        return;
    d->held = on;
    if (!on && d->running)
        d->queueFill();
}

bool BatchRun::isPaused() const {
    return d->paused;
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

QVector<qint64> BatchRun::encoderProcessIds() const {
    QVector<qint64> ids;
    for (const auto& run : d->active)
        ids << (run->process ? run->process->processId() : 0);
    return ids;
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

int BatchRun::taskCount() const {
    return int(d->tasks.size());
}

QString BatchRun::trashedEarlier(int row) const {
    return d->trashed.value(row);
}

QVector<BatchRun::Failure> BatchRun::failures() const {
    return d->failures;
}
