// The main window's side of a batch run: checks and control states around Start, the progress
// strip fed by the batch engine's events, the run clock, the completion actions, and closing the
// window while a run lasts.
#include "gui/mainwindow/mainform.h"

#include "core/files/userfiles.h"
#include "core/probing/probeclient.h"
#include "core/profiles/profile.h"
#include "core/profiles/switches.h"
#include "core/run/runsession.h"
#include "core/settings/appsettings.h"
#include "core/tasks/taskediting.h"
#include "core/text/tasktext.h"
#include "gui/mainwindow/desktop.h"
#include "gui/mainwindow/toolicons.h"
#include "gui/widgets/valuelisteditor.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <numeric>

namespace {

// A caption whose text changes keeps its accessible name in step.
void SetCaption(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
}

void ShowPercent(QProgressBar* bar, QLabel* label, int percent) {
    bar->setValue(qBound(0, percent, 100));
    label->setText(QString::number(bar->value()) + QLatin1Char('%'));
}

} // namespace

bool TMainForm::runActive() const {
    return RunState != rsIdle || (session_ && session_->isActive());
}

void TMainForm::tbtnStartClick() {
    ltvTask->setFocus();
    if (runActive())
        return;
    if (!QFileInfo(edtOutputdir->text()).isDir() && !OfferOutputFolder()) {
        edtOutputdir->setFocus();
        return;
    }
    if (taskModel_->rowCount() == 0)
        return;
    if (!encoderPresent()) {
        reportMissingEncoder();
        return;
    }
    // Start converts what is not complete; a list that is all complete only when the user says so.
    if (RowsToConvert(*taskModel_).isEmpty()) {
        if (!desktop()->askYesNo(
                this, QStringLiteral("Every task of the list is complete. Convert them all again?"),
                ProductName))
            return;
        QVector<int> all(taskModel_->rowCount());
        std::iota(all.begin(), all.end(), 0);
        ConvertAgain(*taskModel_, all);
    }

    LockControls();
    RunBatch(BuildSwitches(ProfilePath(AppDir, cmbProfile->currentText()),
                           {vleVideo->model(), vleAudio->model(), vleAdvanced->model()}));
}

bool TMainForm::OfferOutputFolder() {
    const QString folder = edtOutputdir->text();
    const QFileInfo info(folder);
    const QString caption = QStringLiteral("Output path does not exist");
    // A name that a file holds, or no name at all, cannot become the folder.
    if (folder.trimmed().isEmpty() || info.exists() || info.isSymLink()) {
        desktop()->message(this,
                           QStringLiteral("The output path does not exist. Please specify another one."),
                           caption, Desktop::Icon::Information);
        return false;
    }
    if (!desktop()->askYesNo(this,
                             QStringLiteral("The output folder %1 does not exist. Create it?")
                                 .arg(QDir::toNativeSeparators(folder)),
                             caption))
        return false;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        desktop()->message(this,
                           QStringLiteral("The output folder %1 could not be created. Please specify another one.")
                               .arg(QDir::toNativeSeparators(folder)),
                           caption, Desktop::Icon::Warning);
        return false;
    }
    return true;
}

void TMainForm::tbtnStopClick() {
    if (session_ && session_->isWaiting()) {
        // Stopped before anything ran: the session ends the run from the event loop.
        session_->stop();
        return;
    }
    if (RunState != rsRunning)
        return;
    RunState = rsStopping;
    session_->stop();
}

void TMainForm::tbtnPauseClick() {
    if (RunState != rsRunning || !session_)
        return;
    if (session_->isPaused())
        session_->resume();
    else
        session_->pause();
}

void TMainForm::onPausedChanged(bool paused) {
    const QString hint = paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    tbtnPause->setToolTip(hint);
    tbtnPause->setAccessibleName(hint);
    tbtnPause->setIcon(ToolIcon(paused ? ToolPicture::Resume : ToolPicture::Pause, 48));
    PauseResume1->setText(hint);
    for (int row : session_->engine().runningRows())
        taskModel_->setStatus(row, paused ? TaskStatus::Paused : TaskStatus::Converting);
    // A held run lets the computer sleep; it keeps it awake again once it goes on.
    desktop()->keepAwake(!paused && RunState == rsRunning);
    showConverting();
}

void TMainForm::LockControls() {
    stopPreview();
    // Adding stays open: files added while a run goes join it.
    for (QToolButton* b : {tbtnUp, tbtnDown, tbtnRemove, tbtnClear, tbtnStart})
        b->setEnabled(false);
    tbtnStop->setEnabled(true);
    tbtnSetting->setEnabled(false);
    // The list stays usable for looking and for its pop-up menu (pause, adding); what would change
    // its rows is locked with the buttons above and by the handlers themselves.
    panSplitter->setEnabled(false);
    gpbProfile->setEnabled(false);
}

void TMainForm::UnlockControls() {
    for (QToolButton* b : {tbtnAddFile, tbtnAddDir, tbtnUp, tbtnDown, tbtnRemove, tbtnClear, tbtnStart})
        b->setEnabled(true);
    tbtnStop->setEnabled(false);
    tbtnPause->setEnabled(false);
    PauseResume1->setEnabled(true);
    tbtnPause->setToolTip(QStringLiteral("Pause"));
    tbtnPause->setAccessibleName(QStringLiteral("Pause"));
    tbtnPause->setIcon(ToolIcon(ToolPicture::Pause, 48));
    PauseResume1->setText(QStringLiteral("Pause"));
    tbtnSetting->setEnabled(true);
    ltvTask->setEnabled(true);
    panSplitter->setEnabled(true);
    gpbProfile->setEnabled(true);
}

void TMainForm::RunBatch(const QString& switches) {
    QVector<BatchTask> tasks;
    for (int row : RowsToConvert(*taskModel_)) {
        BatchTask task;
        static_cast<Task&>(task) = taskModel_->task(row);
        task.row = row;
        tasks.append(task);
    }

    BatchSettings settings;
    settings.encoderPath = EncoderPath;
    settings.proberPath = ProberPath;
    settings.outputDir = edtOutputdir->text();
    settings.switches = switches;
    settings.profileExt = ProfileExt;
    // The overwrite policy is whatever the settings say when a task needs it.
    settings.renameChosen = [s = settings_] { return !s->overwrite(); };
    settings.simultaneousTasks = SimultaneousTasksFor(settings_->simultaneousTasks(), switches);
    settings.stateDir = UserFiles::StateDir(AppDir);
    // The session waits for rows whose probe has not answered; the strip shows once the run starts.
    tasksDone_ = 0;
    session_->start(settings, tasks);
}

void TMainForm::CreateSession() {
    session_ = new RunSession(probeClient_, this);
    connect(session_, &RunSession::runStarted, this, &TMainForm::onRunStarted);
    connect(session_, &RunSession::taskStarted, this, &TMainForm::onTaskStarted);
    connect(session_, &RunSession::currentTaskChanged, this, [this](int, const QString& fileName) {
        currentFile_ = fileName;
        showConverting();
    });
    connect(session_, &RunSession::taskProgress, this, [this](int row, int percent) {
        taskModel_->setProgress(row, percent);
        showConverting();
    });
    connect(session_, &RunSession::progressChanged, this, &TMainForm::onProgress);
    connect(session_, &RunSession::taskFinished, this, &TMainForm::onTaskFinished);
    connect(session_, &RunSession::startFailed, this, &TMainForm::onStartFailed);
    connect(session_, &RunSession::finished, this, &TMainForm::onRunFinished);
    connect(session_, &RunSession::warning, this, &TMainForm::reportUserFileError);
    connect(session_, &RunSession::pausedChanged, this, &TMainForm::onPausedChanged);
    // What the run measured for an "Auto" crop stays with the task, and the grid shows it.
    connect(session_, &RunSession::cropFound, this, [this](int row, const QString& found) {
        if (row < 0 || row >= taskModel_->rowCount())
            return;
        const Task& task = taskModel_->storedTask(row);
        taskModel_->setCrop(row, task.crop, found);
        if (gridTask_ == task.rec.InputFile)
            ShowCrop(&taskModel_->storedTask(row));
    });
}

void TMainForm::onRunStarted() {
    currentFile_.clear();
    SetCaption(labConverting, QStringLiteral("Converting:"));
    labConvertingFile->clear();
    labConvertingFile->setToolTip(QString());
    labElapsed->clear();
    labRemaining->clear();
    ShowPercent(pgbCurrent, labCurProgress, 0);
    ShowPercent(pgbTotal, labTotalProgress, 0);
    showProgressStrip(true);

    RunState = rsRunning;
    ElapsedSeconds = 0;
    RemainingSeconds = 0;
    totalPercent_ = 0;
    tasksDone_ = 0;
    runTiming_.reset();
    timerTime->start();
    tbtnPause->setEnabled(true);
    desktop()->keepAwake(true);
}

void TMainForm::timerTimeTimer() {
    // A held run's clock stands still: held time is no encoding time, and the estimate stays honest.
    if (!session_ || !session_->isPaused())
        runTiming_.tick(totalPercent_);
    ElapsedSeconds = int(runTiming_.elapsed());
    RemainingSeconds = int(runTiming_.remaining());
    labElapsed->setText(SecondsToTime(double(ElapsedSeconds)));
    showRemaining();
}

void TMainForm::showRemaining() {
    // Nothing is left at 100 %; before the estimate is steady it would only climb, so none is shown.
    if (totalPercent_ >= 100)
        labRemaining->setText(SecondsToTime(0));
    else if (runTiming_.hasEstimate())
        labRemaining->setText(SecondsToTime(double(RemainingSeconds)));
    else
        labRemaining->setText(QStringLiteral("--:--:--"));
}

void TMainForm::showConverting() {
    if (RunState == rsIdle || !session_)
        return;
    SetCaption(labConverting, session_->isPaused() ? QStringLiteral("Paused:") : QStringLiteral("Converting:"));
    const QVector<int> rows = session_->engine().runningRows();
    if (rows.size() < 2) {
        labConvertingFile->setText(currentFile_);
        labConvertingFile->setToolTip(currentFile_);
        return;
    }
    // Several at once: how many and each one's percentage, in the order they started; the tip names
    // them, one a line (the label has a fixed width, and names would push the percentages out).
    QStringList parts, lines;
    for (int row : rows) {
        const QString name = QFileInfo(taskModel_->caption(row)).fileName();
        const int percent = qMax(0, taskModel_->progress(row));
        parts << QStringLiteral("%1%").arg(percent);
        lines << QStringLiteral("%1  %2%").arg(name).arg(percent);
    }
    labConvertingFile->setText(QStringLiteral("%1 files: %2").arg(rows.size()).arg(parts.join(QStringLiteral(", "))));
    labConvertingFile->setToolTip(lines.join(u'\n'));
}

void TMainForm::onTaskStarted(int row, const QString&, const QString&) {
    taskModel_->setStatus(row, TaskStatus::Converting);
    taskModel_->setProgress(row, 0);
}

void TMainForm::onProgress(int currentPercent, int totalPercent) {
    totalPercent_ = totalPercent;
    ShowPercent(pgbCurrent, labCurProgress, currentPercent);
    ShowPercent(pgbTotal, labTotalProgress, totalPercent);
    if (totalPercent >= 100)
        showRemaining();
    if (RunState == rsRunning)
        desktop()->showRunProgress(totalPercent / 100.0, session_->engine().taskCount() - tasksDone_);
}

void TMainForm::onTaskFinished(int row, TaskStatus status, const QString& detail, const QString& output) {
    ++tasksDone_;
    taskModel_->setStatus(row, status);
    taskModel_->setProgress(row, -1);
    // Only a failure explains itself, and a complete task that replaced an earlier file says where
    // that file went; an older reason must not stay on a row that now completed.
    QString tip = status == TaskStatus::Failed ? detail : QString();
    if (status == TaskStatus::Complete) {
        const QString trashed = session_->engine().trashedEarlier(row);
        if (!trashed.isEmpty())
            tip = QStringLiteral("The earlier %1 was moved to the trash (%2).").arg(output, trashed);
    }
    taskModel_->setStatusToolTip(row, tip);
}

void TMainForm::onStartFailed(int row, const QString& message) {
    desktop()->message(this, message, ProductName, Desktop::Icon::None);
    taskModel_->setStatus(row, TaskStatus::Failed);
}

void TMainForm::announceEnd(const QString& verdict) {
    if (!isActiveWindow())
        desktop()->notify(ProductName, verdict);
}

void TMainForm::onRunFinished(BatchRun::End end, int failedCount, int taskCount) {
    timerTime->stop();
    // A question to stop the run is moot now; it goes before the end is told.
    if (closeQuestionOpen_)
        desktop()->dismissQuestion();
    // The strip shows the end, and what cannot be used behind the end message does not look usable.
    tbtnStop->setEnabled(false);
    tbtnPause->setEnabled(false);
    PauseResume1->setEnabled(false);
    SetCaption(labConverting, end == BatchRun::End::Completed ? QStringLiteral("Finished") : QStringLiteral("Stopped"));
    labConvertingFile->clear();
    labConvertingFile->setToolTip(QString());
    if (end == BatchRun::End::Completed) {
        totalPercent_ = 100;
        showRemaining();
    }
    desktop()->keepAwake(false);
    desktop()->clearRunProgress();
    const int converted = tasksDone_ - failedCount;
    switch (end) {
    case BatchRun::End::Stopped:
        announceEnd(QStringLiteral("Stopped: %1 of %2 converted").arg(qMax(0, converted)).arg(taskCount));
        // A window that closes because the user chose to stop and exit is not told about it.
        if (!closingAfterRun_)
            desktop()->message(this, QStringLiteral("The Coversion is canceled."), QStringLiteral("Cancel"),
                               Desktop::Icon::Information);
        showProgressStrip(false);
        RunState = rsIdle;
        break;
    case BatchRun::End::StartFailed:
        announceEnd(QStringLiteral("The encoder could not be started"));
        showProgressStrip(false);
        RunState = rsIdle;
        break;
    case BatchRun::End::Completed: {
        announceEnd(failedCount == 0 ? QStringLiteral("%1 of %2 converted").arg(taskCount).arg(taskCount)
                                     : QStringLiteral("%1 of %2 converted, %3 failed")
                                           .arg(taskCount - failedCount)
                                           .arg(taskCount)
                                           .arg(failedCount));
        // The completion actions are read from the settings as they are now, at the end.
        if (settings_->turnOffWhenDone()) {
            // The window closes only once the login manager has accepted; until its answer comes the
            // window stays responsive with the controls still locked.
            desktop()->powerOff(this, [this](const QString& refusal) { powerOffAnswered(refusal); });
            return;
        }
        if (settings_->exitWhenDone()) {
            closeAfterRun();
            break;
        }
        if (failedCount > 0) {
            // Each failed file with the encoder's reason, for the user to unfold.
            QStringList details;
            for (const BatchRun::Failure& failure : session_->engine().failures())
                details << failure.inputFile + QStringLiteral("\n    ") + failure.reason;
            desktop()->detailedMessage(
                this,
                QStringLiteral("The conversion is finished, but %1 of %2 tasks failed.")
                    .arg(failedCount)
                    .arg(taskCount),
                QStringLiteral("Complete"), Desktop::Icon::Warning, details.join(QStringLiteral("\n\n")));
        } else
            desktop()->message(this, QStringLiteral("The coversion is completed successfully."),
                               QStringLiteral("Complete"), Desktop::Icon::Information);
        if (settings_->openDir())
            desktop()->shellOpen(edtOutputdir->text());
        RunState = rsIdle;
        showProgressStrip(false);
        break;
    }
    }
    UnlockControls();
    emit runEnded();
}

void TMainForm::closeAfterRun() {
    closingAfterRun_ = true;
    const bool closed = close();
    closingAfterRun_ = false;
    if (closed)
        return; // the window is gone: state and strips stay as they are
    // Something kept the window open: leave it usable.
    showProgressStrip(false);
    RunState = rsIdle;
}

void TMainForm::powerOffAnswered(const QString& refusal) {
    if (refusal.isEmpty()) {
        closeAfterRun();
    } else {
        desktop()->message(this, QStringLiteral("The computer could not be turned off: %1").arg(refusal),
                           ProductName, Desktop::Icon::Warning);
        showProgressStrip(false);
        RunState = rsIdle;
    }
    UnlockControls();
    emit runEnded();
}

void TMainForm::showProgressStrip(bool on) {
    panBottomCenter->setVisible(!on);
    panBottomLeft->setVisible(on);
}

bool TMainForm::confirmCloseDuringRun() {
    if (closingAfterRun_ || !runActive())
        return true;
    closeQuestionOpen_ = true;
    const bool stop =
        desktop()->askYesNo(this, QStringLiteral("A conversion is running. Stop it and exit?"), ProductName);
    closeQuestionOpen_ = false;
    // A run that ended while the question was up made it moot: the window stays with the end message.
    if (!stop || !runActive())
        return false;
    // The encoder is killed and its partial file removed before the window goes; the row gets
    // "Stop" through the engine's events, which arrive before abort() returns.
    closingAfterRun_ = true;
    RunState = rsStopping;
    session_->abort();
    closingAfterRun_ = false;
    return true;
}
