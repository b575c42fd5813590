/*
 * Collects the tasks of a run, a dry run (plan) or a bare probe, and holds each one until the
 * prober has answered for its input and, when its crop is automatic, until that crop has been
 * measured. It then hands them on: to the BatchRun engine, as one planned command per task, or
 * back as probed tasks. Probe answers are kept per input path for the object's whole life, and
 * measured crops for the current session, so a later task on the same file is not asked again. The
 * engine's signals are forwarded unchanged. A generation counter, raised whenever a session starts
 * or ends, lets callbacks queued by an earlier session see that they are stale and do nothing.
 */
#include "core/run/runsession.h"

#include "core/arguments/autocrop.h"
#include "core/output/outputnaming.h"
#include "core/probing/probeclient.h"
#include "core/probing/streamfacts.h"
#include "core/run/autotasks.h"
#include "core/tasks/taskcommand.h"

#include <QHash>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// A task handed over, and whether it still waits for its probe.
struct Incoming {
    BatchTask task;
    // True while the prober's answer for this input is outstanding; such an entry, like a
    // measuring one, blocks every later entry in takeReady(false).
    bool waiting = false;
    bool measuring = false; // its crop is "Auto" and not found yet
};

} // namespace

struct RunSession::Impl {
    enum class Mode { Idle, Run, Plan, Probe };

    // Used only to emit the session's signals and as the context of its connections.
    RunSession* q;
    // When null, prober() makes its own client; a shared one is connected in the constructor
    // instead.
    ProbeClient* shared;
    std::unique_ptr<ProbeClient> own;
    BatchRun engine;
    BatchSettings settings;
    Mode mode = Mode::Idle;
    bool engineStarted = false;
    QVector<Incoming> incoming;           // in the order they came, not handed to the engine yet
    QHash<QString, ProbeResult> answered; // what the probes answered here: not asked again
    QHash<QString, QString> unreadable;   // why the prober could not read a file, by its path
    std::unique_ptr<AutoCropMeasure> measurer; // one source at a time
    QHash<QString, QString> cropsFound;        // what "Auto" found in this session's sources
    // Raised whenever a session begins or ends; queued drains and reports compare their captured
    // value to it and do nothing on a mismatch.
    quint64 generation = 0;

    Impl(RunSession* owner, ProbeClient* prober) : q(owner), shared(prober) {}

    // The own client is made on first use from the settings then current and kept afterwards, even
    // if a later session's proberPath differs.
    ProbeClient* prober() {
        if (shared)
            return shared;
        if (!own) {
            own = std::make_unique<ProbeClient>(settings.proberPath);
            QObject::connect(own.get(), &ProbeClient::probed, q,
                             [this](const QString& path, const ProbeResult& result, const QString& error) {
                                 onProbed(path, result, error);
                             });
        }
        return own.get();
    }

    // A task whose input is already being probed waits for that answer without a second request.
    // One that needs probe fields takes a stored answer if there is one, and otherwise waits and
    // asks. Tasks that are not waiting ask for their crop now; waiting ones ask in onProbed.
    void take(const QVector<BatchTask>& tasks) {
        for (const BatchTask& task : tasks) {
            Incoming entry{task, false};
            ComputeSeconds(entry.task.rec);
            const QString& path = task.rec.InputFile;
            // Nothing is converted with a length that is not known yet.
            if (prober()->isPending(path)) {
                entry.waiting = true;
            } else if (entry.task.awaitsProbeFields() && answered.contains(path)) {
                ApplyProbeResult(entry.task, answered.value(path), unreadable.value(path));
            } else if (entry.task.awaitsProbeFields()) {
                entry.waiting = true;
                prober()->probe(path);
            }
            if (!entry.waiting)
                askCrop(entry);
            incoming.append(entry);
        }
        measureNext();
    }

    // A task known but for its automatic crop waits for it: a run or a dry run measures it first.
    void askCrop(Incoming& entry) {
        BatchTask& task = entry.task;
        // A bare probe never measures, so its tasks come back with the crop still unfound.
        if (mode == Mode::Probe || !CropNeedsMeasure(task.crop, task.cropFound, settings.switches))
            return;
        if (const auto found = cropsFound.constFind(task.rec.InputFile); found != cropsFound.cend()) {
            task.cropFound = *found;
            emit q->cropFound(task.row, task.cropFound);
        } else {
            entry.measuring = true;
        }
    }

    // Only one measurement at a time: it starts the first entry in arrival order that needs a crop
    // and is no longer waiting for its probe.
    void measureNext() {
        if (measurer && measurer->isRunning())
            return;
        for (const Incoming& entry : incoming) {
            if (!entry.measuring || entry.waiting)
                continue;
            if (!measurer) {
                measurer = std::make_unique<AutoCropMeasure>(settings.encoderPath);
                QObject::connect(measurer.get(), &AutoCropMeasure::finished, q,
                                 [this](const QString& path, const QString& found) { onMeasured(path, found); });
            }
            measurer->start(entry.task.rec.InputFile, entry.task.rec.LengthSec);
            return;
        }
    }

    // Every entry on the same input gets the found crop, not just the one measured. The next
    // measurement starts before drain so it overlaps the engine's work.
    void onMeasured(const QString& path, const QString& found) {
        cropsFound.insert(path, found);
        for (Incoming& entry : incoming) {
            if (entry.measuring && entry.task.rec.InputFile == path) {
                entry.task.cropFound = found;
                entry.measuring = false;
                emit q->cropFound(entry.task.row, found);
            }
        }
        measureNext();
        drain();
    }

    // Answers are stored even while Idle, so a later session reuses them, but entries are updated
    // only while a session is under way.
    void onProbed(const QString& path, const ProbeResult& result, const QString& error) {
        answered.insert(path, result);
        unreadable.insert(path, error);
        if (mode == Mode::Idle)
            return;
        bool changed = false;
        for (Incoming& entry : incoming) {
            if (entry.waiting && entry.task.rec.InputFile == path) {
                ApplyProbeResult(entry.task, result, error);
                entry.waiting = false;
                askCrop(entry);
                changed = true;
            }
        }
        if (changed) {
            measureNext();
            drain();
        }
    }

    bool anyWaiting() const {
        return std::any_of(incoming.begin(), incoming.end(),
                           [](const Incoming& e) { return e.waiting || e.measuring; });
    }

    // With all false, it stops at the first entry still waiting or measuring. For example, [ready
    // A, waiting B, ready C] yields only A, and C stays queued behind B.
    QVector<BatchTask> takeReady(bool all) {
        QVector<BatchTask> ready;
        while (!incoming.isEmpty() && (all || !(incoming.first().waiting || incoming.first().measuring)))
            ready.append(incoming.takeFirst().task);
        return ready;
    }

    void drain() {
        switch (mode) {
        case Mode::Idle:
            return;
        case Mode::Plan:
            if (!anyWaiting())
                emitPlan();
            return;
        case Mode::Probe:
            if (!anyWaiting()) {
                mode = Mode::Idle;
                emit q->tasksProbed(takeReady(true));
            }
            return;
        case Mode::Run:
            // The first drain of a run starts the engine only once nothing waits, and hands it
            // every task at once.
            if (!engineStarted) {
                if (anyWaiting())
                    return;
                engineStarted = true;
                engine.start(settings, takeReady(true));
                emit q->runStarted();
                return;
            }
            // Tasks join in the order they came: a later one waits behind an earlier one's probe.
            if (const QVector<BatchTask> ready = takeReady(false); !ready.isEmpty())
                engine.append(ready);
            // The engine is held while tasks remain in incoming and let go once none do.
            engine.hold(!incoming.isEmpty());
            return;
        }
    }

    void emitPlan() {
        // Set before any signal, so a slot may begin a new session from within this loop.
        mode = Mode::Idle;
        const QVector<BatchTask> tasks = takeReady(true);
        OutputNaming naming;
        QStringList inputs;
        for (const BatchTask& task : tasks)
            inputs << task.rec.InputFile;
        // Every input is given to the naming before any target is asked for, so each target is
        // chosen knowing all of them.
        naming.reset(inputs);
        const bool rename = settings.renameChosen && settings.renameChosen();
        const quint64 gen = generation;
        for (const BatchTask& task : tasks) {
            const QString target = naming.targetFor(NamingRequest(settings, task, rename));
            // A task the run would refuse is said so instead of showing a command that would not run.
            if (const QString reason = MissingTrackReason(settings.switches, task.streams); !reason.isEmpty())
                emit q->taskRefused(task.row, reason);
            else
                emit q->taskPlanned(
                    task.row, CommandText(settings.encoderPath, ArgumentsOf(settings, task, target)), target);
            // A slot began or ended another session meanwhile: the remaining plans and
            // planFinished would be stale.
            if (gen != generation)
                return;
        }
        emit q->planFinished();
    }
};

// Any setting other than automatic is clamped to 1..kMaxSimultaneousTasks, so 0 gives 1.
int SimultaneousTasksFor(int setting, const QString& switches) {
    if (setting == kAutomaticTasks)
        return AutoSimultaneousTasks(QThread::idealThreadCount(), switches);
    return qBound(1, setting, BatchRun::kMaxSimultaneousTasks);
}

RunSession::RunSession(ProbeClient* prober, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this, prober)) {
    if (prober)
        connect(prober, &ProbeClient::probed, this,
                [this](const QString& path, const ProbeResult& result, const QString& error) {
                    d->onProbed(path, result, error);
                });
    BatchRun* engine = &d->engine;
    connect(engine, &BatchRun::taskStarted, this, &RunSession::taskStarted);
    connect(engine, &BatchRun::currentTaskChanged, this, &RunSession::currentTaskChanged);
    connect(engine, &BatchRun::taskProgress, this, &RunSession::taskProgress);
    connect(engine, &BatchRun::progressChanged, this, &RunSession::progressChanged);
    connect(engine, &BatchRun::taskFinished, this, &RunSession::taskFinished);
    connect(engine, &BatchRun::startFailed, this, &RunSession::startFailed);
    connect(engine, &BatchRun::pausedChanged, this, &RunSession::pausedChanged);
    connect(engine, &BatchRun::warning, this, &RunSession::warning);
    // Resets the session and raises generation, so a drain still queued from this run does
    // nothing.
    connect(engine, &BatchRun::finished, this, [this](BatchRun::End end, int failed, int count) {
        d->mode = Impl::Mode::Idle;
        d->engineStarted = false;
        d->incoming.clear();
        ++d->generation;
        emit finished(end, failed, count);
    });
}

RunSession::~RunSession() = default;

void RunSession::start(const BatchSettings& settings, const QVector<BatchTask>& tasks) {
    // With every task known the engine starts at once (its own events still come from the event
    // loop); else once the last probe has answered.
    begin(int(Impl::Mode::Run), settings, tasks, true);
}

void RunSession::probe(const BatchSettings& settings, const QVector<BatchTask>& tasks) {
    begin(int(Impl::Mode::Probe), settings, tasks, false);
}

void RunSession::plan(const BatchSettings& settings, const QVector<BatchTask>& tasks) {
    begin(int(Impl::Mode::Plan), settings, tasks, false);
}

// The mode arrives as an int and is cast back. Any running measurement is stopped, and the
// measurer is kept only for the same encoder. Found crops are cleared each session, so they are
// measured anew. While a session is under way, the call is ignored.
void RunSession::begin(int mode, const BatchSettings& settings, const QVector<BatchTask>& tasks,
                       bool atOnce) {
    if (d->mode != Impl::Mode::Idle)
        return;
    if (d->measurer && d->measurer->isRunning())
        d->measurer->stop();
    if (d->measurer && d->settings.encoderPath != settings.encoderPath)
        d->measurer.reset();
    d->cropsFound.clear();
    d->settings = settings;
    d->mode = Impl::Mode(mode);
    d->engineStarted = false;
    d->incoming.clear();
    ++d->generation;
    d->take(tasks);
    // Only start passes atOnce; a plan or probe always reports from the event loop.
    if (atOnce && !d->anyWaiting()) {
        d->drain();
        return;
    }
    // From the event loop, as every other event.
    const quint64 gen = d->generation;
    QTimer::singleShot(0, this, [this, gen] {
        if (gen == d->generation)
            d->drain();
    });
}

void RunSession::add(const QVector<BatchTask>& tasks) {
    if (d->mode != Impl::Mode::Run || tasks.isEmpty())
        return;
    // The engine has already ended, so the tasks would never run.
    if (d->engineStarted && !d->engine.isRunning())
        return;
    d->take(tasks);
    // Held before the queued drain, so the engine cannot finish while these tasks wait to join.
    if (d->engineStarted)
        d->engine.hold(true);
    const quint64 gen = d->generation;
    QTimer::singleShot(0, this, [this, gen] {
        if (gen == d->generation)
            d->drain();
    });
}

void RunSession::stop() {
    if (d->mode == Impl::Mode::Run && d->engineStarted) {
        d->incoming.clear();
        if (d->measurer)
            d->measurer->stop();
        // The hold is released so the engine can reach its end and emit finished.
        d->engine.hold(false);
        d->engine.stop();
        return;
    }
    endBeforeEngine(true);
}

void RunSession::abort() {
    if (d->mode == Impl::Mode::Run && d->engineStarted) {
        d->incoming.clear();
        if (d->measurer)
            d->measurer->stop();
        d->engine.abort();
        return;
    }
    endBeforeEngine(false);
}

// Before the engine started there is no run to stop. The dropped tasks are reported as a stopped
// run with no failures, or, in Plan and Probe modes alike, as planFinished. Stop queues this
// report; abort sends it at once.
void RunSession::endBeforeEngine(bool queued) {
    if (d->mode == Impl::Mode::Idle)
        return;
    // Nothing ran yet.
    const bool planning = d->mode != Impl::Mode::Run;
    const int count = int(d->incoming.size());
    if (d->measurer)
        d->measurer->stop();
    d->mode = Impl::Mode::Idle;
    d->incoming.clear();
    // Captured after raising, so a session begun before the queued report runs makes it do
    // nothing.
    const quint64 gen = ++d->generation;
    const auto report = [this, gen, planning, count] {
        if (gen != d->generation)
            return;
        if (planning)
            emit planFinished();
        else
            emit finished(BatchRun::End::Stopped, 0, count);
    };
    if (queued)
        QTimer::singleShot(0, this, report);
    else
        report();
}

void RunSession::pause() {
    d->engine.pause();
}

void RunSession::resume() {
    d->engine.resume();
}

bool RunSession::isActive() const {
    return d->mode == Impl::Mode::Run;
}

// True in Run mode while probes or crop measurements still hold back the engine's start.
bool RunSession::isWaiting() const {
    return d->mode == Impl::Mode::Run && !d->engineStarted;
}

bool RunSession::isPaused() const {
    return d->engine.isPaused();
}

const BatchRun& RunSession::engine() const {
    return d->engine;
}
