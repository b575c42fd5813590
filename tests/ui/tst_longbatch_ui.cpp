// Long batches through a real main window and the fake encoder: Pause and Resume with the rows, the
// clock and the desktop told, Stop while held, the end announced, which rows Start converts, files
// that join a running batch, and taking back list edits (never while a run goes).
#include "core/encoder/encoderprocess.h"
#include "core/probing/probeclient.h"
#include "core/run/batchrun.h"
#include "core/run/runsession.h"
#include "core/settings/appsettings.h"
#include "core/text/tasktext.h"
#include "gui/dialogs/settingform.h"
#include "gui/mainwindow/mainform.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <memory>

namespace {

// Runs long batches through a real main window driven by a fake encoder and a fake prober. Window
// builds source and output folders under a temporary folder, points the fake encoder at a script
// and a log through environment variables, clears the end-of-run check boxes, picks overwriting,
// one task at a time and the .mp4 extension, and then makes the form. Tests add files, press
// buttons, keys and menu items, and read back the row statuses, the records FakeDesktop keeps
// (awake, messages, notifications, run progress), the encoder log through converted() and the
// output folder. OtherWindow takes the activation away, which decides whether the end of a run is
// announced as a notification.
struct Window {
    // The program folder holds both the fake encoder and the fake prober that add() waits on.
    TestProgramDir dir{QStringLiteral(RW_FAKE_ENCODER), false, QStringLiteral(RW_FAKE_PROBER)};
    QTemporaryDir work;
    FakeDesktop desktop;
    std::unique_ptr<TMainForm> form;
    // Both variables are set before the form is made and held for the Window's life; each
    // conversion follows the script, and converted() reads the log.
    std::unique_ptr<ScopedEnv> script, log;
    QString src, out;

    // lines: the fake encoder's script for every conversion.
    explicit Window(const QStringList& lines = {}) {
        // The trailing slash lets a file name be appended directly.
        src = work.path() + QStringLiteral("/srcdir/");
        out = work.path() + QStringLiteral("/outdir/");
        QDir().mkpath(src);
        QDir().mkpath(out);
        script = std::make_unique<ScopedEnv>("RW_FAKE_SCRIPT", WriteFakeScript(work.path(), lines));
        log = std::make_unique<ScopedEnv>("RW_FAKE_LOG", work.path() + QStringLiteral("/encoder.log"));
        form = std::make_unique<TMainForm>(dir.path(), QStringList{}, &desktop);
        form->CreateDialogs();
        form->show();
        form->edtOutputdir->setText(out);
        // The open-folder, exit and turn-off boxes are cleared and overwriting is picked, so a
        // run's end triggers none of those and a rerun writes over earlier outputs.
        form->SettingForm->chkOpenDir->setChecked(false);
        form->SettingForm->chkExit->setChecked(false);
        form->SettingForm->chkTurnoff->setChecked(false);
        form->SettingForm->rdbOverWrite->setChecked(true);
        // One task at a time unless a test says otherwise: the automatic number depends on the machine.
        form->settings()->setSimultaneousTasks(1);
        // With .mp4 as the extension, a.avi is written as a.mp4, as the output checks expect.
        form->ProfileExt = QStringLiteral(".mp4");
    }
    // Each name becomes an empty file in src before it is added; waiting up to 10 seconds for the
    // probe queue to empty keeps runs from starting while files are still being probed.
    void add(const QStringList& names) {
        for (const QString& n : names) {
            QFile(src + n).open(QIODevice::WriteOnly);
            form->AddTaskFile(src + n);
        }
        form->EnableListButtons();
        QVERIFY(QTest::qWaitFor([this] { return form->probeClient()->pendingCount() == 0; }, 10000));
    }
    QString status(int row) const { return form->taskModel()->subItem(row, siStatus); }
    QStringList names() const {
        QStringList list;
        // File names only, in list order, so expectations stay free of the temporary path.
        for (int row = 0; row < form->taskModel()->rowCount(); ++row)
            list << QFileInfo(form->taskModel()->caption(row)).fileName();
        return list;
    }
    // The files the encoder was asked to convert, in order.
    QStringList converted() const {
        QStringList inputs;
        // The input is the argument after -i; for an entry without -i, indexOf gives -1, so the
        // first argument is taken.
        for (const QStringList& args : ReadFakeLog(work.path() + QStringLiteral("/encoder.log")))
            inputs << QFileInfo(args.value(args.indexOf(QStringLiteral("-i")) + 1)).fileName();
        return inputs;
    }
    // Hidden files count too, and the sort is by name, so slow.mp4 lists after fast.mp4 though
    // converted first.
    QStringList outputs() const { return QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    void select(const QVector<int>& rows) {
        QItemSelectionModel* sel = form->ltvTask->selectionModel();
        // Cleared first, so only the given rows end up selected, each as a whole row.
        sel->clearSelection();
        for (int r : rows)
            sel->select(form->taskModel()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Opens the list's pop-up menu and chooses item, which must be usable.
    void fromMenu(QAction* item) {
        // The menu is really shown, so its items hold the enabled state the list gives them at
        // that moment.
        form->ppmTask->popup(form->ltvTask->viewport()->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(form->ppmTask));
        QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
        item->trigger();
        form->ppmTask->hide();
    }
    // Process ids of the encoders the run's engine has running.
    QVector<qint64> encoders() const { return form->session()->engine().encoderProcessIds(); }
};

// A window of its own that takes the activation away from the main window while it lives.
struct OtherWindow {
    QWidget widget;
    // Returns whether the window became active within the wait; callers verify it.
    bool activate() {
        widget.resize(100, 100);
        widget.show();
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget);
    }
};

} // namespace

class TestLongBatchUi : public QObject {
    Q_OBJECT
private slots:
    // Without this, closing or hiding the last window between tests would quit the application.
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    // Pause holds the rows, the encoder and the clock; Resume goes on, and the estimate counts only
    // the time the run converted.
    void pauseAndResume() {
        // 40 % of the first task, then a pause long enough to hold the run in.
        Window w({"touch-output", "line time=4.0 x", "ifarg slow.avi sleep 7000", "line time=10.0 x"});
        w.add({"slow.avi", "fast.avi"});
        QToolButton* pause = w.form->tbtnPause;
        // After Stop in the tool bar, and only usable while a run goes.
        const QList<QAction*> actions = w.form->Toolbar1->actions();
        int stopAt = -1;
        for (int i = 0; i < actions.size(); ++i) {
            if (w.form->Toolbar1->widgetForAction(actions[i]) == w.form->tbtnStop)
                stopAt = i;
        }
        QVERIFY(stopAt >= 0 && stopAt + 1 < actions.size());
        QCOMPARE(w.form->Toolbar1->widgetForAction(actions[stopAt + 1]), pause);
        QVERIFY(!pause->isEnabled());
        QCOMPARE(pause->toolTip(), QStringLiteral("Pause"));
        QCOMPARE(pause->accessibleName(), QStringLiteral("Pause"));

        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QVERIFY(pause->isEnabled());
        // With two tasks, 40 % of the first is 20 % of the batch.
        QTRY_COMPARE_WITH_TIMEOUT(w.form->pgbTotal->value(), 20, 15000);
        // Starting asks the desktop to keep awake, once.
        QCOMPARE(w.desktop.awake, QList<bool>{true});
        QTRY_VERIFY(w.form->ElapsedSeconds > 0);

        const QImage pausePicture = pause->icon().pixmap(48).toImage();
        QCOMPARE(w.form->labConverting->text(), QStringLiteral("Converting:"));
        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(pause->toolTip(), QStringLiteral("Resume"));
        QCOMPARE(pause->accessibleName(), QStringLiteral("Resume"));
        QCOMPARE(w.form->PauseResume1->text(), QStringLiteral("Resume"));
        // Resume has a picture of its own, neither Pause's nor Start's, and the strip says the run is held.
        const QImage resumePicture = pause->icon().pixmap(48).toImage();
        QVERIFY(resumePicture != pausePicture);
        QVERIFY(resumePicture != w.form->tbtnStart->icon().pixmap(48).toImage());
        QCOMPARE(w.form->labConverting->text(), QStringLiteral("Paused:"));
        QCOMPARE(w.form->labConvertingFile->text(), QStringLiteral("slow.avi"));
        // Only the converting row is held; the waiting row stays OK.
        QCOMPARE(w.status(0), QStringLiteral("Paused"));
        QCOMPARE(w.status(1), QStringLiteral("OK"));
        QCOMPARE(w.desktop.awake, (QList<bool>{true, false}));
        QCOMPARE(w.encoders().size(), 1);
        const qint64 encoder = w.encoders().first();
        // The encoder process is held rather than ended: ProcessState reports T for it.
        QTRY_COMPARE(ProcessState(encoder), QStringLiteral("T"));
        const QString elapsed = w.form->labElapsed->text();
        const int elapsedSeconds = w.form->ElapsedSeconds;
        QTest::qWait(2600); // two ticks of the clock at least
        // The clock keeps ticking, but neither the label nor the second count moves while paused.
        QVERIFY(w.form->timerTime->isActive());
        QCOMPARE(w.form->labElapsed->text(), elapsed);
        QCOMPARE(w.form->ElapsedSeconds, elapsedSeconds);

        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(pause->toolTip(), QStringLiteral("Pause"));
        QCOMPARE(pause->accessibleName(), QStringLiteral("Pause"));
        QCOMPARE(pause->icon().pixmap(48).toImage(), pausePicture);
        QCOMPARE(w.form->labConverting->text(), QStringLiteral("Converting:"));
        QCOMPARE(w.status(0), QStringLiteral("Converting"));
        QCOMPARE(w.desktop.awake, (QList<bool>{true, false, true}));
        QTRY_VERIFY(ProcessState(encoder) != QLatin1String("T"));
        // The next tick goes on from where the clock stood, and the estimate takes 20 % to have
        // taken only the seconds the run converted.
        QTRY_VERIFY(w.form->ElapsedSeconds > elapsedSeconds);
        // Exactly one second past the paused count, so the held time was not added.
        QCOMPARE(w.form->ElapsedSeconds, elapsedSeconds + 1);
        QCOMPARE(w.form->pgbTotal->value(), 20);
        // 20 % done in E + 1 seconds leaves 80 %, four times as much; with E + 1 = 5 the estimate
        // is 20 seconds.
        QCOMPARE(w.form->RemainingSeconds, 4 * (elapsedSeconds + 1));
        QCOMPARE(w.form->labRemaining->text(), SecondsToTime(4.0 * (elapsedSeconds + 1)));

        QVERIFY(ended.wait(30000));
        QCOMPARE(w.status(0), QStringLiteral("Complete"));
        QCOMPARE(w.status(1), QStringLiteral("Complete"));
        // Both outputs exist, listed by name.
        QCOMPARE(w.outputs(), (QStringList{"fast.mp4", "slow.mp4"}));
        // The end of the run lets the desktop sleep again, and Pause is disabled.
        QCOMPARE(w.desktop.awake, (QList<bool>{true, false, true, false}));
        QVERIFY(!pause->isEnabled());
    }

    // Stop pressed while the run is paused must end it quickly, marking only the held row and
    // leaving the waiting row untouched.
    void stopWhilePaused() {
        Window w({"touch-output", "progress 10 200 50"});
        w.add({"a.avi", "b.avi"});
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        // Waits until the first task shows progress, so the pause lands mid-conversion.
        QTRY_VERIFY_WITH_TIMEOUT(w.form->pgbCurrent->value() > 0, 15000);
        w.form->tbtnPauseClick();
        QCOMPARE(w.status(0), QStringLiteral("Paused"));
        const qint64 encoder = w.encoders().value(0);
        QTRY_COMPARE(ProcessState(encoder), QStringLiteral("T"));

        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(w.form->tbtnStop, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        // A held encoder is let go to hear the stop, not killed after the grace period.
        QVERIFY2(clock.elapsed() < EncoderProcess::StopGraceMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(w.status(0), QStringLiteral("Stop"));
        QCOMPARE(w.status(1), QStringLiteral("OK"));
        QVERIFY(w.outputs().isEmpty());
        // Only the cancel message is shown.
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text, QStringLiteral("The Coversion is canceled."));
        QCOMPARE(w.desktop.awake.first(), true);
        // After the opening true, every entry is false, however many the pause and stop added.
        QCOMPARE(w.desktop.awake.mid(1), QList<bool>(w.desktop.awake.size() - 1, false));
        // The run's progress on the desktop is cleared once.
        QCOMPARE(w.desktop.runProgressCleared, 1);
        QVERIFY(!w.form->tbtnPause->isEnabled());
        QCOMPARE(w.form->tbtnPause->toolTip(), QStringLiteral("Pause"));
        QCOMPARE(w.form->PauseResume1->text(), QStringLiteral("Pause"));
        // The held encoder ends in time, after which ProcessState finds nothing.
        QTRY_VERIFY(ProcessState(encoder).isEmpty());
    }

    // The desktop hears of the run: awake while it converts, its progress, and the verdict when
    // someone is looking elsewhere.
    void desktopToldOfTheRun_data() {
        // A notification is expected only when another window has the activation; with a broken
        // file it names the failure as well.
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("oneFails");
        QTest::addColumn<QString>("notification");
        QTest::newRow("looking elsewhere") << false << false << QStringLiteral("2 of 2 converted");
        QTest::newRow("looking elsewhere, one failed")
            << false << true << QStringLiteral("1 of 2 converted, 1 failed");
        QTest::newRow("looking at the window") << true << false << QString();
    }
    void desktopToldOfTheRun() {
        QFETCH(bool, active);
        QFETCH(bool, oneFails);
        QFETCH(QString, notification);
        // The ifarg line makes broken.avi exit with 1, so that row fails while a.avi completes.
        Window w({"touch-output", "progress 10 5 50", "ifarg broken exit 1"});
        w.add({"a.avi", oneFails ? "broken.avi" : "b.avi"});
        // Made in every case but activated only when looking elsewhere.
        OtherWindow other;
        if (active)
            QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        else
            QVERIFY(other.activate());
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QVERIFY(ended.wait(20000));

        // The notification text is prefixed with the product name and ": ".
        QCOMPARE(w.desktop.notifications,
                 notification.isEmpty()
                     ? QStringList{}
                     : QStringList{w.form->ProductName + QStringLiteral(": ") + notification});
        QCOMPARE(w.desktop.awake, (QList<bool>{true, false}));
        // In each run-progress pair the first value never falls and ends at 1.0, while the second
        // starts at 2, the task count, and never grows; at least five updates arrive.
        QVERIFY(w.desktop.runProgress.size() >= 5);
        QCOMPARE(w.desktop.runProgress.first().second, 2);
        for (qsizetype i = 1; i < w.desktop.runProgress.size(); ++i) {
            QVERIFY(w.desktop.runProgress[i].first >= w.desktop.runProgress[i - 1].first);
            QVERIFY(w.desktop.runProgress[i].second <= w.desktop.runProgress[i - 1].second);
        }
        QCOMPARE(w.desktop.runProgress.last().first, 1.0);
        QCOMPARE(w.desktop.runProgressCleared, 1);
    }

    // Start converts what is not complete; a list that is all complete is converted again only when
    // the user says so.
    void startConvertsWhatIsNotComplete_data() {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QVector<int>>("convertAgain"); // rows "Convert Again" is used on
        QTest::addColumn<int>("answer");                // -1: no question expected, 0 No, 1 Yes
        QTest::addColumn<QStringList>("converted");
        // Failed and Stop rows count as not complete, so b.avi and d.avi convert; Convert Again
        // resets rows 0 and 2 to OK so they alone run; with every row complete Start asks, and No
        // converts nothing while Yes converts all four.
        QTest::newRow("complete rows are skipped") << QStringList{"Complete", "Failed", "Complete", "Stop"}
                                                   << QVector<int>{} << -1 << QStringList{"b.avi", "d.avi"};
        QTest::newRow("Convert Again") << QStringList{"Complete", "Complete", "Complete", "Complete"}
                                       << QVector<int>{0, 2} << -1 << QStringList{"a.avi", "c.avi"};
        QTest::newRow("all complete, No") << QStringList{"Complete", "Complete", "Complete", "Complete"}
                                          << QVector<int>{} << 0 << QStringList{};
        QTest::newRow("all complete, Yes")
            << QStringList{"Complete", "Complete", "Complete", "Complete"} << QVector<int>{} << 1
            << QStringList{"a.avi", "b.avi", "c.avi", "d.avi"};
    }
    void startConvertsWhatIsNotComplete() {
        QFETCH(QStringList, statuses);
        QFETCH(QVector<int>, convertAgain);
        QFETCH(int, answer);
        QFETCH(QStringList, converted);
        Window w({"touch-output", "line time=10.0 x"});
        w.add({"a.avi", "b.avi", "c.avi", "d.avi"});
        for (int row = 0; row < statuses.size(); ++row) {
            w.form->taskModel()->setStatus(row, StatusOf(statuses[row]));
            // An earlier tooltip lets the test see Convert Again clear it.
            w.form->taskModel()->setStatusToolTip(row, QStringLiteral("earlier"));
        }
        if (!convertAgain.isEmpty()) {
            w.select(convertAgain);
            w.form->ConvertAgain1->trigger();
            for (int row : convertAgain) {
                QCOMPARE(w.status(row), QStringLiteral("OK"));
                QCOMPARE(w.form->taskModel()->statusToolTip(row), QString());
            }
        }
        // The answer is queued before Start, for the question it will ask.
        if (answer >= 0)
            w.desktop.yesNoAnswers.enqueue(answer == 1);
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        if (answer >= 0) {
            QCOMPARE(w.desktop.messages.value(0).text,
                     QStringLiteral("Every task of the list is complete. Convert them all again?"));
        }
        // When nothing should convert, runEnded is not waited for, and the idle state is checked
        // at once.
        if (!converted.isEmpty())
            QVERIFY(ended.wait(20000));
        QCOMPARE(w.form->RunState, int(rsIdle));
        QCOMPARE(w.converted(), converted);
        for (int row = 0; row < statuses.size(); ++row) {
            // Rows keep their order, so a row's file name tells whether it ran; rows that ran end
            // Complete, the others keep their earlier status.
            const bool ran = converted.contains(w.names()[row]);
            QCOMPARE(w.status(row), ran ? QStringLiteral("Complete") : statuses[row]);
        }
        if (converted.isEmpty()) {
            QCOMPARE(w.desktop.messages.size(), 1); // the question only
            QVERIFY(w.form->tbtnStart->isEnabled());
        }
    }

    // A file added while a run goes is converted in the same run and counted at its end.
    void fileAddedDuringARunJoinsIt_data() {
        QTest::addColumn<bool>("drop");
        QTest::newRow("added") << false;
        QTest::newRow("dropped") << true;
    }
    // A late file joins either by a direct AddTaskFile call or by a drag enter that must be
    // accepted, followed by a drop at the same point.
    void fileAddedDuringARunJoinsIt() {
        QFETCH(bool, drop);
        Window w({"touch-output", "progress 10 10 100"});
        w.add({"a.avi"});
        OtherWindow other;
        // The main window is not active, so the end of the run is announced as a notification.
        QVERIFY(other.activate());
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QTRY_COMPARE_WITH_TIMEOUT(w.status(0), QStringLiteral("Converting"), 15000);
        const QString late = w.src + QStringLiteral("late.avi");
        QFile(late).open(QIODevice::WriteOnly);
        if (drop) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(late)});
            QDragEnterEvent enter(QPoint(100, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w.form.get(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent event(QPointF(100, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w.form.get(), &event);
        } else {
            w.form->AddTaskFile(late);
        }
        QCOMPARE(w.names(), (QStringList{"a.avi", "late.avi"}));
        // Start stays disabled while the run goes, even with a new row waiting.
        QVERIFY(!w.form->tbtnStart->isEnabled());

        QVERIFY(ended.wait(30000));
        // Only one runEnded: the late file did not start a second run.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(w.converted(), (QStringList{"a.avi", "late.avi"}));
        QCOMPARE(w.status(1), QStringLiteral("Complete"));
        QCOMPARE(w.outputs(), (QStringList{"a.mp4", "late.mp4"}));
        QCOMPARE(w.desktop.notifications,
                 QStringList{w.form->ProductName + QStringLiteral(": 2 of 2 converted")});
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text, QStringLiteral("The coversion is completed successfully."));
    }

    // Each kind of list edit, taken back with Ctrl+Z or the "Undo" menu item: the rows in their
    // places, the ones that came back selected.
    void undoEachEdit_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<QStringList>("edited");
        QTest::addColumn<QVector<int>>("selectedAfter");
        // Five files a to e, with c.avi Complete and rows 1 and 3 selected before the edit. Delete
        // drops b and d, Backspace empties the whole list, Remove Completed drops c, and Up and
        // Down move b and d one place each. selectedAfter lists the rows expected to be selected
        // after undo; an empty list skips that check, as for the moves.
        QTest::newRow("Delete, Ctrl+Z")
            << "delete" << true << QStringList{"a.avi", "c.avi", "e.avi"} << QVector<int>{1, 3};
        QTest::newRow("Backspace, menu")
            << "backspace" << false << QStringList{} << QVector<int>{0, 1, 2, 3, 4};
        QTest::newRow("Remove Completed, Ctrl+Z")
            << "remove completed" << true << QStringList{"a.avi", "b.avi", "d.avi", "e.avi"}
            << QVector<int>{2};
        QTest::newRow("Move Up, menu")
            << "up" << false << QStringList{"b.avi", "a.avi", "d.avi", "c.avi", "e.avi"} << QVector<int>{};
        QTest::newRow("Move Down, Ctrl+Z")
            << "down" << true << QStringList{"a.avi", "c.avi", "b.avi", "e.avi", "d.avi"} << QVector<int>{};
    }
    void undoEachEdit() {
        QFETCH(QString, edit);
        QFETCH(bool, shortcut);
        QFETCH(QStringList, edited);
        QFETCH(QVector<int>, selectedAfter);
        Window w;
        w.add({"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"});
        const QStringList all = w.names();
        // Row 2 is Complete so Remove Completed has a row to drop, and undo must bring that status
        // back with it.
        w.form->taskModel()->setStatus(2, TaskStatus::Complete);
        // The window must be active for key clicks to reach the list.
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.form->ltvTask->setFocus();
        w.select({1, 3});

        if (edit == QLatin1String("delete"))
            QTest::keyClick(w.form->ltvTask, Qt::Key_Delete);
        else if (edit == QLatin1String("backspace"))
            QTest::keyClick(w.form->ltvTask, Qt::Key_Backspace);
        else if (edit == QLatin1String("remove completed"))
            w.fromMenu(w.form->RemoveCompleted1);
        else if (edit == QLatin1String("up"))
            QTest::mouseClick(w.form->tbtnUp, Qt::LeftButton);
        else
            QTest::mouseClick(w.form->tbtnDown, Qt::LeftButton);
        QCOMPARE(w.names(), edited);

        if (shortcut)
            QTest::keyClick(w.form->ltvTask, Qt::Key_Z, Qt::ControlModifier);
        else
            w.fromMenu(w.form->Undo1);
        QCOMPARE(w.names(), all);
        QCOMPARE(w.status(2), QStringLiteral("Complete"));
        if (!selectedAfter.isEmpty())
            QCOMPARE(w.form->selectedRows(), selectedAfter);
        // Start and Clear are usable again once the rows are back.
        QVERIFY(w.form->tbtnStart->isEnabled() && w.form->tbtnClear->isEnabled());
        // Nothing more to take back: a second undo changes nothing.
        QTest::keyClick(w.form->ltvTask, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.names(), all);
    }

    // While a run goes its rows stay: every edit is refused, and so is taking back an earlier one.
    void editsRefusedDuringARun() {
        // The hang line keeps the first conversion going, so the run is still on when the edits
        // are tried.
        Window w({"touch-output", "line time=1.0 x", "hang"});
        w.add({"a.avi", "b.avi", "c.avi", "d.avi"});
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.select({3});
        QTest::keyClick(w.form->ltvTask, Qt::Key_Delete); // an edit to take back later
        QCOMPARE(w.names(), (QStringList{"a.avi", "b.avi", "c.avi"}));
        // Row 2 is Complete, so Start skips it.
        w.form->taskModel()->setStatus(2, TaskStatus::Complete);
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        // Waits until the first conversion reports progress, so the run is truly under way.
        QTRY_COMPARE_WITH_TIMEOUT(w.form->pgbCurrent->value(), 10, 15000);
        const QStringList before = {w.status(0), w.status(1), w.status(2)};
        QCOMPARE(before, (QStringList{"Converting", "OK", "Complete"}));

        w.form->ltvTask->setFocus();
        w.select({0, 2});
        w.form->ppmTask->popup(w.form->ltvTask->viewport()->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(w.form->ppmTask));
        // Every list edit and Undo is disabled in the menu, while Pause and adding files stay
        // usable.
        for (QAction* item : {w.form->Remove1, w.form->Clear1, w.form->RemoveCompleted1,
                              w.form->ConvertAgain1, w.form->Undo1})
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        QVERIFY(w.form->PauseResume1->isEnabled());
        QVERIFY(w.form->AddFiles1->isEnabled());
        w.form->ppmTask->hide();
        // The keys and the handlers behind the menu items and buttons refuse on their own.
        QTest::keyClick(w.form->ltvTask, Qt::Key_Delete);
        QTest::keyClick(w.form->ltvTask, Qt::Key_Backspace);
        QTest::keyClick(w.form->ltvTask, Qt::Key_Z, Qt::ControlModifier);
        w.form->tbtnRemoveClick();
        w.form->tbtnClearClick();
        w.form->RemoveCompleted1Click();
        w.form->ConvertAgain1Click();
        w.form->tbtnUpClick();
        w.form->tbtnDownClick();
        w.form->Undo1Click();
        // Neither the rows nor their statuses changed.
        QCOMPARE(w.names(), (QStringList{"a.avi", "b.avi", "c.avi"}));
        QCOMPARE((QStringList{w.status(0), w.status(1), w.status(2)}), before);

        QTest::mouseClick(w.form->tbtnStop, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        // The earlier edit can be taken back once the run is over.
        QTest::keyClick(w.form->ltvTask, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.names(), (QStringList{"a.avi", "b.avi", "c.avi", "d.avi"}));
        // Undo brings d.avi back while row 0 keeps the Stop status the run left.
        QCOMPARE(w.status(0), QStringLiteral("Stop"));
    }
};

QTEST_MAIN(TestLongBatchUi)
#include "tst_longbatch_ui.moc"
