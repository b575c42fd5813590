// Batch runs through a real main window: Start's checks, the locked controls, progress from the
// fake encoder, Stop, failures, the completion actions in order, closing during a run, and one run
// with the real encoder that honours a task's new name and clip.
#include "core/probing/probeclient.h"
#include "core/run/runsession.h"
#include "core/settings/appsettings.h"
#include "gui/dialogs/settingform.h"
#include "gui/mainwindow/mainform.h"
#include "gui/widgets/valuelisteditor.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// Probes (the fake prober) report ten seconds; conversions (their output lies in "outdir_zq") print
// progress.
QStringList Script(const QStringList& conversion) {
    // The list opens with "echoargs". Every conversion step is then guarded by "ifarg outdir_zq",
    // so it acts only when a command's arguments contain the output folder's name. For example,
    // {"progress 10 5 60"} becomes {"echoargs", "ifarg outdir_zq progress 10 5 60"}.
    QStringList lines = {
        QStringLiteral("echoargs"),
    };
    // Each step gets the same prefix, so one script file serves both the probes and the
    // conversions of a test.
    for (const QString& line : conversion)
        lines << QStringLiteral("ifarg outdir_zq ") + line;
    return lines;
}

// A desktop that also keeps one log of everything in the order it happened.
class RecordingDesktop : public FakeDesktop {
public:
    // One log shared by the overrides below and by the CloseLogger a Window installs, so tests can
    // compare the exact interleaving of closes, questions, messages, opened folders and
    // power-offs.
    QStringList events;
    std::function<void()> onMessage; // runs as a message box appears, to see what lies behind it
    // The hook runs before the message is logged or handed to FakeDesktop, so it sees the window
    // as it stands when the box appears, not after the box returns.
    void message(QWidget* owner, const QString& text, const QString& caption, Icon icon) override {
        if (onMessage)
            onMessage();
        events << QStringLiteral("message:") + text;
        FakeDesktop::message(owner, text, caption, icon);
    }
    // Only logs the question; the answer itself comes from FakeDesktop::askYesNo.
    bool askYesNo(QWidget* owner, const QString& text, const QString& caption) override {
        events << QStringLiteral("ask:") + text;
        return FakeDesktop::askYesNo(owner, text, caption);
    }
    // Logged with the path so tests can check which folder the end of a run asked to open.
    bool shellOpen(const QString& path) override {
        events << QStringLiteral("open:") + path;
        return FakeDesktop::shellOpen(path);
    }
    // The power-off request is logged before FakeDesktop decides when to call done, so "poweroff"
    // appears even if the answer is held back.
    void powerOff(QObject* context, PowerOffDone done) override {
        events << QStringLiteral("poweroff");
        FakeDesktop::powerOff(context, done);
    }
};

// Watches the main window and appends "close" to a desktop's event log for every Close event,
// whether or not the window then accepts it.
class CloseLogger : public QObject {
public:
    explicit CloseLogger(QStringList* events) : events_(events) {}
    // Returning false lets the window handle the close itself, so the filter only observes and
    // never changes the outcome.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close)
            *events_ << QStringLiteral("close");
        return false;
    }

private:
    // Not owned; the list it points at must outlive every Close event this filter sees.
    QStringList* events_;
};

// Live (not yet reaped or zombie) child processes of this test.
int LiveChildren() {
    // This process's pid as text, to compare with the parent-pid field of each /proc entry.
    const QByteArray me = QByteArray::number(QCoreApplication::applicationPid());
    int count = 0;
    // Non-numeric entries such as "self" or "sys" either have no stat file or fail to open, and
    // are skipped.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name sits in parentheses and may itself contain spaces or ')'. Cutting after
        // the last ')' plus the following space leaves the state first and the parent pid second.
        // For example, "812 (ffmpeg) S 400 ..." gives fields "S", "400".
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Counts only direct children of this test, and leaves out zombies ("Z") that have exited
        // but were not yet reaped.
        if (fields.size() > 1 && fields[1] == me && fields[0] != "Z")
            ++count;
    }
    return count;
}

// One test's world: a program folder with encoder and prober, a work folder for sources and
// outputs, the recording desktop, and the main form. Members are destroyed in reverse order, so
// closes goes before form.
struct Window {
    TestProgramDir dir;
    QTemporaryDir work;
    RecordingDesktop desktop;
    std::unique_ptr<TMainForm> form;
    CloseLogger closes{&desktop.events};
    QString src, out;

    // With the fake encoder the fake prober is paired; any other encoder gets the real prober.
    explicit Window(const QString& encoder = QStringLiteral(RW_FAKE_ENCODER))
        : dir(encoder, false,
              encoder == QStringLiteral(RW_FAKE_ENCODER) ? QStringLiteral(RW_FAKE_PROBER)
                                                         : QStringLiteral(RW_PROBER)) {
        // Both paths end in '/' so file names can be appended directly. The output folder's name
        // carries "outdir_zq", which is what Script's guard matches.
        src = work.path() + QStringLiteral("/srcdir/");
        out = work.path() + QStringLiteral("/outdir_zq/");
        QDir().mkpath(src);
        QDir().mkpath(out);
    }
    // CreateDialogs comes before the SettingForm checkboxes are touched. Open-folder, exit and
    // turn-off are cleared so a plain run ends with just the end message, and Overwrite is chosen
    // so existing outputs are replaced.
    void open(const QStringList& args = {}) {
        form = std::make_unique<TMainForm>(dir.path(), args, &desktop);
        form->CreateDialogs();
        form->show();
        form->installEventFilter(&closes);
        form->edtOutputdir->setText(out);
        form->SettingForm->chkOpenDir->setChecked(false);
        form->SettingForm->chkExit->setChecked(false);
        form->SettingForm->chkTurnoff->setChecked(false);
        form->SettingForm->rdbOverWrite->setChecked(true);
        // One task at a time unless a test says otherwise: the automatic number depends on the machine.
        form->settings()->setSimultaneousTasks(1);
    }
    // The filter must be removed here: closes is destroyed before form, and the form's own
    // teardown could otherwise deliver a Close event to a dead filter.
    ~Window() {
        if (form)
            form->removeEventFilter(&closes);
    }
    // Sets the extension outputs take, creates each source as an empty file, adds it, and then
    // waits up to ten seconds until no probe is pending, so rows carry the prober's facts before a
    // run starts.
    void addTasks(const QStringList& names) {
        form->ProfileExt = QStringLiteral(".mp4");
        for (const QString& n : names) {
            QFile(src + n).open(QIODevice::WriteOnly);
            form->AddTaskFile(src + n);
        }
        form->EnableListButtons();
        QVERIFY(QTest::qWaitFor([this] { return form->probeClient()->pendingCount() == 0; }, 10000));
    }
    // Column 2 holds the row's status text, such as "OK", "Converting", "Complete", "Stop" or
    // "Failed".
    QString status(int row) const { return form->taskModel()->subItem(row, 2); }
    // Hidden files are listed too, so a leftover hidden partial output would show up in
    // comparisons.
    QStringList outputs() const { return QDir(out).entryList(QDir::Files | QDir::Hidden); }
};

// Looks a widget up by object name; a name that matches nothing gives null, which callers
// dereference, so every name passed must exist.
QWidget* Control(TMainForm& f, const char* name) {
    return f.findChild<QWidget*>(QString::fromLatin1(name));
}

} // namespace

// Each test builds its own Window, so no form, folder or setting carries over between tests;
// scripts_ holds the fake encoder scripts they write.
class TestRunUi : public QObject {
    Q_OBJECT
    QTemporaryDir scripts_;

    // Writes the script and points RW_FAKE_SCRIPT at it for as long as the returned object lives.
    // Tests keep it in env until they end.
    std::unique_ptr<ScopedEnv> useScript(const QStringList& conversion) {
        return std::make_unique<ScopedEnv>("RW_FAKE_SCRIPT",
                                           WriteFakeScript(scripts_.path(), Script(conversion)));
    }

private slots:
    // Without this, a test that closes the main window (Exit, Yes on the close question) could
    // quit the application in the middle of the test run.
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    // Start checks the output folder before it looks at the list, so each folder case produces its
    // message even with no tasks.
    void startChecksFolderThenList() {
        Window w;
        w.open();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        // A missing folder is offered to be made; No leaves it missing and the cursor in the box.
        const QString missing = w.out + QStringLiteral("missing/deeper");
        // A path two levels below an existing folder, so making it needs the parent created too.
        w.form->edtOutputdir->setText(missing);
        w.form->tbtnStartClick();
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text,
                 QStringLiteral("The output folder %1 does not exist. Create it?").arg(missing));
        QCOMPARE(w.desktop.messages[0].caption, QStringLiteral("Output path does not exist"));
        QCOMPARE(w.desktop.messages[0].icon, Desktop::Icon::Question);
        // QTRY because focus can move only after pending events are processed.
        QTRY_VERIFY(w.form->edtOutputdir->hasFocus());
        QCOMPARE(w.form->RunState, int(rsIdle));
        QVERIFY(!QFileInfo::exists(missing));
        // Yes makes it (and the folders above it).
        w.desktop.yesNoAnswers.enqueue(true);
        // The second message is the question again; the list is still empty, so nothing starts
        // after the folder is made.
        w.form->tbtnStartClick();
        QCOMPARE(w.desktop.messages.size(), 2);
        QVERIFY(QFileInfo(missing).isDir());

        // A file where the folder should be cannot become one.
        QVERIFY(WriteBytes(w.out + QStringLiteral("plain"), "x"));
        // Start must refuse a path that exists as a plain file, without asking to create it.
        w.form->edtOutputdir->setText(w.out + QStringLiteral("plain"));
        w.form->tbtnStartClick();
        QCOMPARE(w.desktop.messages.size(), 3);
        QCOMPARE(w.desktop.messages[2].text,
                 QStringLiteral("The output path does not exist. Please specify another one."));
        QCOMPARE(w.desktop.messages[2].caption, QStringLiteral("Output path does not exist"));
        QCOMPARE(w.desktop.messages[2].icon, Desktop::Icon::Information);
        QCOMPARE(w.form->RunState, int(rsIdle));

        // An existing folder and an empty list: nothing at all.
        w.form->edtOutputdir->setText(w.out);
        // The message count stays at three, the strip stays hidden and Stop stays disabled: an
        // empty list starts nothing and says nothing.
        w.form->tbtnStartClick();
        QCOMPARE(w.desktop.messages.size(), 3);
        QCOMPARE(w.form->RunState, int(rsIdle));
        QVERIFY(w.form->panBottomLeft->isHidden());
        QVERIFY(!w.form->tbtnStop->isEnabled());
    }

    // Once the missing folder is made, the run starts into it.
    void runStartsOnceTheFolderIsMade() {
        // touch-output makes the encoder leave an output file, so the test can see where it
        // landed.
        auto env = useScript({"touch-output", "progress 10 5 60"});
        Window w;
        w.open();
        w.addTasks({"a.avi"});
        // Changing w.out after open also redirects outputs() to the new folder; the name still
        // contains "outdir_zq", so the script guard matches.
        w.out += QStringLiteral("made/");
        w.form->edtOutputdir->setText(w.out);
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.desktop.yesNoAnswers.enqueue(true);
        w.form->tbtnStartClick();
        // The state is already running right after the click: creating the folder and starting
        // happen within the same call.
        QCOMPARE(w.form->RunState, int(rsRunning));
        QVERIFY(ended.wait(30000));
        QCOMPARE(w.status(0), QStringLiteral("Complete"));
        QCOMPARE(w.outputs(), QStringList{"a.mp4"});
    }

    // No run is involved; LockControls and UnlockControls are called directly, and the test checks
    // which widgets they switch and which they leave alone.
    void lockAndUnlock() {
        Window w;
        w.open();
        const char* locked[] = {"tbtnUp",    "tbtnDown",    "tbtnRemove",  "tbtnClear",
                                "tbtnStart", "tbtnSetting", "panSplitter", "gpbProfile"};
        // About, Help, the preview's own buttons, adding (files added during a run join it) and the
        // list itself (for its pop-up menu; its handlers refuse edits) keep whatever state they had.
        const char* untouched[] = {"tbtnAbout", "tbtnHelp", "sbtnPlay",    "sbtnPause", "sbtnStop",
                                   "TrackBar",  "ltvTask",  "tbtnAddFile", "tbtnAddDir"};
        // The untouched widgets' states are recorded first, so the check is that locking keeps
        // them, not that they are enabled.
        QVector<bool> before;
        for (const char* name : untouched)
            before << Control(*w.form, name)->isEnabled();
        // About must start enabled, otherwise "kept as before" would pass even if locking disabled
        // it.
        QVERIFY(w.form->tbtnAbout->isEnabled());
        w.form->LockControls();
        for (const char* name : locked)
            QVERIFY2(!Control(*w.form, name)->isEnabled(), name);
        QVERIFY(w.form->tbtnStop->isEnabled());
        // Compares each untouched widget with its recorded state, by index into before.
        for (int i = 0; i < int(std::size(untouched)); ++i)
            QVERIFY2(Control(*w.form, untouched[i])->isEnabled() == before[i], untouched[i]);
        w.form->UnlockControls();
        for (const char* name : locked)
            QVERIFY2(Control(*w.form, name)->isEnabled(), name);
        QVERIFY(!w.form->tbtnStop->isEnabled());
    }

    // Two tasks in a row with the fake encoder's progress, checking the strip during the run, the
    // progress values emitted, and the window once the run has ended.
    void runShowsProgressAndCompletes() {
        auto env = useScript({"progress 10 5 60"});
        Window w;
        w.open();
        w.addTasks({"a.avi", "b.avi"});
        QSignalSpy current(w.form->pgbCurrent, &QProgressBar::valueChanged);
        QSignalSpy total(w.form->pgbTotal, &QProgressBar::valueChanged);
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        // Behind the end message: nothing that cannot be used looks usable, and the strip shows the end.
        QStringList behindEnd;
        // Called from RecordingDesktop::message just before the end message is logged, so it
        // captures the strip as the user sees it behind the box.
        w.desktop.onMessage = [&] {
            behindEnd << QStringLiteral("stop %1, pause %2").arg(int(w.form->tbtnStop->isEnabled())).arg(int(w.form->tbtnPause->isEnabled()))
                      << w.form->labConverting->text() + w.form->labConvertingFile->text()
                      << w.form->labRemaining->text() << w.form->labTotalProgress->text();
        };

        w.form->tbtnStartClick();
        QCOMPARE(w.form->RunState, int(rsRunning));
        // During a run the centre panel is hidden and the bottom-left strip takes its place; both
        // swap back at the end.
        QVERIFY(w.form->panBottomCenter->isHidden());
        QVERIFY(!w.form->panBottomLeft->isHidden());
        QVERIFY(!w.form->tbtnRemove->isEnabled());
        QVERIFY(w.form->tbtnStop->isEnabled());
        QVERIFY(w.form->tbtnPause->isEnabled());
        // Polls until the first row reaches "Converting"; only then is the file label set to its
        // name.
        QTRY_COMPARE(w.status(0), QStringLiteral("Converting"));
        QCOMPARE(w.form->labConvertingFile->text(), QStringLiteral("a.avi"));
        QVERIFY(ended.wait(20000));

        QCOMPARE(w.status(0), QStringLiteral("Complete"));
        QCOMPARE(w.status(1), QStringLiteral("Complete"));
        // At least five current-bar changes, so progress arrived in steps rather than as a single
        // jump to the end.
        QVERIFY(current.count() >= 5);
        // True if any emitted value of the spy equals v, in any order.
        const auto seen = [](const QSignalSpy& spy, int v) {
            for (const auto& args : spy)
                if (args.at(0).toInt() == v)
                    return true;
            return false;
        };
        QVERIFY(seen(current, 40)); // 4 of 10 seconds of a task
        QVERIFY(seen(total, 20));   // the same point of the first of two tasks
        // With the first task done (50%) and the second at 4 of 10 seconds (40% of its half), the
        // total bar reads 50 + 20 = 70.
        QVERIFY(seen(total, 70));
        QCOMPARE(w.form->pgbTotal->value(), 100);
        QCOMPARE(w.form->labTotalProgress->text(), QStringLiteral("100%"));
        // "100%" is shown whole in the 27 pixels it has.
        QVERIFY(w.form->labTotalProgress->fontMetrics().horizontalAdvance(w.form->labTotalProgress->text()) <=
                w.form->labTotalProgress->width());
        // The current label must agree with the bar's final value, whatever that value is.
        QCOMPARE(w.form->labCurProgress->text(), QString::number(w.form->pgbCurrent->value()) + "%");
        // Only the end message: open-folder, exit and turn-off were all cleared in open().
        QCOMPARE(w.desktop.events, QStringList{"message:The coversion is completed successfully."});
        QCOMPARE(w.desktop.messages[0].caption, QStringLiteral("Complete"));
        // Behind the end message Stop and Pause are already disabled, the remaining time is zero
        // and the total reads 100%.
        QCOMPARE(behindEnd, (QStringList{"stop 0, pause 0", "Finished", "00:00:00", "100%"}));
        QCOMPARE(w.outputs(), (QStringList{"a.mp4", "b.mp4"}));
        QCOMPARE(w.form->RunState, int(rsIdle));
        QVERIFY(!w.form->panBottomCenter->isHidden());
        QVERIFY(w.form->panBottomLeft->isHidden());
        QVERIFY(w.form->ltvTask->isEnabled());
        QVERIFY(w.form->tbtnStart->isEnabled());
        QVERIFY(!w.form->tbtnStop->isEnabled());
        // The elapsed-time timer is stopped once the run has ended.
        QVERIFY(!w.form->timerTime->isActive());
    }

    // Drives the progress handler and the one-second tick directly, without a run. Each
    // timerTimeTimer call adds one second of elapsed time.
    void timerShowsElapsedAndRemaining() {
        Window w;
        w.open();
        // Starting at zero percent, so the first tick has no progress to estimate from.
        w.form->onProgress(0, 0);
        w.form->timerTimeTimer();
        QCOMPARE(w.form->labElapsed->text(), QStringLiteral("00:00:01"));
        // No estimate yet, and none while it would only climb (a little progress in the first seconds).
        QCOMPARE(w.form->labRemaining->text(), QStringLiteral("--:--:--"));
        w.form->onProgress(0, 2);
        w.form->timerTimeTimer();
        QCOMPARE(w.form->labRemaining->text(), QStringLiteral("--:--:--"));
        // The second argument sets the total bar, as the next check shows.
        w.form->onProgress(0, 30);
        QCOMPARE(w.form->pgbTotal->value(), 30);
        // Two ticks have already run, so 88 more make 90 seconds, shown as 00:01:30.
        for (int i = 2; i < 90; ++i)
            w.form->timerTimeTimer();
        QCOMPARE(w.form->labElapsed->text(), QStringLiteral("00:01:30"));
        // 30% done in 90 seconds gives 90 / 0.30 = 300 seconds in all, so 300 − 90 = 210 seconds
        // remain, shown as 00:03:30.
        QCOMPARE(w.form->labRemaining->text(), QStringLiteral("00:03:30"));
        QCOMPARE(w.form->RemainingSeconds, 210);
    }

    // Three tasks; Stop is pressed while the second converts, and open-folder is switched on to
    // show that a cancelled run does not open the folder.
    void stopMarksRowAndCancels() {
        auto env = useScript({"progress 10 100 30"});
        Window w;
        w.open();
        w.addTasks({"a.avi", "b.avi", "c.avi"});
        w.form->SettingForm->chkOpenDir->setChecked(true);
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        // The second row converting means the first has already finished.
        QTRY_COMPARE_WITH_TIMEOUT(w.status(1), QStringLiteral("Converting"), 15000);
        w.form->tbtnStopClick();
        // Stop does not end the run at once: the state is Stopping until the encoder is gone, and
        // then runEnded follows.
        QCOMPARE(w.form->RunState, int(rsStopping));
        QVERIFY(ended.wait(10000));

        QCOMPARE(w.status(0), QStringLiteral("Complete"));
        QCOMPARE(w.status(1), QStringLiteral("Stop"));
        // The third row was never started and keeps its "OK".
        QCOMPARE(w.status(2), QStringLiteral("OK"));
        // Only the cancel message, with no "open:" entry, although open-folder was checked.
        QCOMPARE(w.desktop.events, QStringList{"message:The Coversion is canceled."});
        QCOMPARE(w.desktop.messages[0].caption, QStringLiteral("Cancel"));
        QCOMPARE(w.desktop.messages[0].icon, Desktop::Icon::Information);
        QCOMPARE(w.outputs(), QStringList{"a.mp4"}); // no partial file of the stopped task
        QCOMPARE(w.form->RunState, int(rsIdle));
        QVERIFY(w.form->panBottomLeft->isHidden());
        QVERIFY(w.form->tbtnStart->isEnabled());
    }

    // Each row sets the three completion checkboxes and whether the second task fails, then gives
    // the exact event log expected and whether the window ends up closed.
    void completionActionsInOrder_data() {
        QTest::addColumn<bool>("turnOff");
        QTest::addColumn<bool>("exit");
        QTest::addColumn<bool>("openDir");
        QTest::addColumn<bool>("oneFails");
        QTest::addColumn<QStringList>("events"); // "%out" stands for the output folder
        QTest::addColumn<bool>("closed");
        // With turn-off, exit and open-folder all on, only the power-off and the close happen: no
        // end message and no opened folder.
        QTest::newRow("turn off wins over exit")
            << true << true << true << false << QStringList{"poweroff", "close"} << true;
        QTest::newRow("exit") << false << true << true << false << QStringList{"close"} << true;
        QTest::newRow("message then folder")
            << false << false << true << false
            << QStringList{"message:The coversion is completed successfully.", "open:%out"} << false;
        QTest::newRow("message only")
            << false << false << false << false
            << QStringList{"message:The coversion is completed successfully."} << false;
        QTest::newRow("a failed task: warning, then folder")
            << false << false << true << true
            << QStringList{"message:The conversion is finished, but 1 of 2 tasks failed.", "open:%out"}
            << false;
    }
    // Runs two tasks under one combination of completion settings, then compares the whole event
    // log, including its order, with the expected one.
    void completionActionsInOrder() {
        QFETCH(bool, turnOff);
        QFETCH(bool, exit);
        QFETCH(bool, openDir);
        QFETCH(bool, oneFails);
        QFETCH(QStringList, events);
        QFETCH(bool, closed);
        // The two "ifarg broken" steps apply only to a conversion whose arguments name broken.avi:
        // it prints the encoder error and exits with status 1. Every other task just reports
        // progress.
        auto env =
            useScript({"progress 10 2 10", "ifarg broken line Invalid data found when processing input",
                       "ifarg broken exit 1"});
        Window w;
        w.open();
        // With oneFails the second source is named broken.avi, so only that task fails.
        w.addTasks({"a.avi", oneFails ? "broken.avi" : "b.avi"});
        w.form->SettingForm->chkTurnoff->setChecked(turnOff);
        w.form->SettingForm->chkExit->setChecked(exit);
        w.form->SettingForm->chkOpenDir->setChecked(openDir);
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QVERIFY(ended.wait(20000));

        // The expected folder path is known only once the Window exists, so the placeholder is
        // filled in here.
        events.replaceInStrings(QStringLiteral("%out"), w.out);
        QCOMPARE(w.desktop.events, events); // never the "running" question
        QCOMPARE(w.form->isVisible(), !closed);
        // A failed task must not stop the run: the first row completes and the failure is shown on
        // the second row and in the end message.
        if (oneFails) {
            QCOMPARE(w.status(0), QStringLiteral("Complete"));
            QCOMPARE(w.status(1), QStringLiteral("Failed"));
            QVERIFY(
                w.form->taskModel()->statusToolTip(1).contains("Invalid data found when processing input"));
            // A task that succeeded carries no status tooltip.
            QVERIFY(w.form->taskModel()->statusToolTip(0).isEmpty());
            QCOMPARE(w.desktop.messages[0].caption, QStringLiteral("Complete"));
            QCOMPARE(w.desktop.messages[0].icon, Desktop::Icon::Warning);
            // The details name the failed file and the encoder's reason.
            const QString details = w.desktop.messages[0].details;
            QVERIFY2(details.contains(w.src + QStringLiteral("broken.avi")), qPrintable(details));
            QVERIFY2(details.contains(QStringLiteral("Invalid data found when processing input")),
                     qPrintable(details));
            // The details list only failed files, so the source that converted is absent.
            QVERIFY(!details.contains(QStringLiteral("a.avi")));
            QCOMPARE(w.outputs(), QStringList{"a.mp4"});
        }
    }

    // The login manager's answer to the power-off: an empty refusal means accepted, any text is
    // the reason for refusing.
    void turnOffWaitsForTheLoginManager_data() {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("closed");
        QTest::newRow("accepted: the window closes") << QString() << true;
        QTest::newRow("refused: a message, the window stays usable")
            << QStringLiteral("Access denied") << false;
    }
    // With holdPowerOff set the power-off answer is held back; the test waits for pendingPowerOff
    // to be set and then delivers the answer itself.
    void turnOffWaitsForTheLoginManager() {
        QFETCH(QString, refusal);
        QFETCH(bool, closed);
        auto env = useScript({"progress 10 2 10"});
        Window w;
        w.open();
        w.addTasks({"a.avi"});
        w.form->SettingForm->chkTurnoff->setChecked(true);
        w.desktop.holdPowerOff = true;
        w.desktop.powerOffRefusal = refusal;
        w.form->tbtnStartClick();
        QTRY_VERIFY_WITH_TIMEOUT(bool(w.desktop.pendingPowerOff), 20000);

        // Until the answer comes, the window is open and the run not over.
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        // A short wait lets anything already queued run, showing that the window does not close or
        // end the run on its own.
        QTest::qWait(50);
        QVERIFY(w.form->isVisible());
        QCOMPARE(w.desktop.events, QStringList{"poweroff"});
        QCOMPARE(ended.size(), 0);

        // Delivering the answer ends the run inside this call, so runEnded is counted at once
        // without waiting.
        w.desktop.pendingPowerOff();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(w.form->isVisible(), !closed);
        if (closed) {
            QCOMPARE(w.desktop.events, (QStringList{"poweroff", "close"}));
        } else {
            // On refusal the window stays open, shows the reason, and returns to idle with adding
            // and Start usable again.
            QCOMPARE(
                w.desktop.events,
                (QStringList{"poweroff", "message:The computer could not be turned off: Access denied"}));
            QCOMPARE(w.form->RunState, int(rsIdle));
            QVERIFY(w.form->panBottomLeft->isHidden());
            QVERIFY(w.form->tbtnStart->isEnabled());
            QVERIFY(w.form->tbtnAddFile->isEnabled());
        }
    }

    // What the settings dialog changed counts for the run even after Cancel: outputs are renamed instead
    // of written over, two tasks convert at once, and the folder opens at the end.
    void cancelledDialogStillGovernsTheRun() {
        // touch-output makes every conversion leave a file, so the Rename setting can be seen in
        // the listing.
        auto env = useScript({"touch-output", "progress 10 5 100"});
        Window w;
        w.open();
        w.addTasks({"a.avi", "b.avi", "c.avi"});
        // An existing a.mp4 whose content must survive, because Rename is chosen below.
        QVERIFY(WriteBytes(w.out + QStringLiteral("a.mp4"), "kept"));
        TSettingForm* dlg = w.form->SettingForm;
        // The dialog is opened and then cancelled; the three changes made in it still count for
        // the run that follows.
        w.form->tbtnSettingClick();
        dlg->rdbRename->click();
        dlg->spnSimultaneousTasks->setValue(2);
        dlg->chkOpenDir->click();
        dlg->btnCancel->click();

        // running counts tasks started and not yet finished; most keeps the highest value seen,
        // which is how many tasks ran at once.
        int running = 0, most = 0;
        connect(w.form->session(), &RunSession::taskStarted, this, [&] { most = qMax(most, ++running); });
        connect(w.form->session(), &RunSession::taskFinished, this, [&] { --running; });
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QVERIFY(ended.wait(30000));
        QCOMPARE(most, 2);
        // The new output of a.avi becomes a_1.mp4 beside the kept a.mp4; b and c had no earlier
        // output and keep their plain names.
        QCOMPARE(w.outputs(), (QStringList{"a.mp4", "a_1.mp4", "b.mp4", "c.mp4"}));
        QCOMPARE(ReadBytes(w.out + QStringLiteral("a.mp4")), QByteArray("kept"));
        QCOMPARE(w.desktop.events,
                 (QStringList{"message:The coversion is completed successfully.", "open:" + w.out}));
    }

    // The encoder is replaced by 64 bytes that are executable by permission but hold no runnable
    // program, so starting the first task fails.
    void startFailureMarksRowFailed() {
        Window w;
        w.open();
        w.addTasks({"a.avi", "b.avi"});
        // After the files were added the encoder is replaced by something that cannot be started.
        QFile::remove(w.dir.encoderPath());
        // Writing to the encoder's own path replaces it after the probes have already answered.
        QFile garbage(w.dir.encoderPath());
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(64, '\x01'));
        garbage.close();
        QVERIFY(garbage.setPermissions(garbage.permissions() | QFile::ExeOwner));
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QVERIFY(ended.wait(10000));
        // The first row fails and the second keeps "OK": the run ends after the failed start
        // instead of moving on.
        QCOMPARE(w.status(0), QStringLiteral("Failed"));
        QCOMPARE(w.status(1), QStringLiteral("OK"));
        QCOMPARE(w.desktop.events, QStringList{"message:Error on CreateProcess()"});
        QCOMPARE(w.desktop.messages[0].caption, w.form->ProductName);
        QCOMPARE(w.desktop.messages[0].icon, Desktop::Icon::None); // a plain box
        QCOMPARE(w.form->RunState, int(rsIdle));
        QVERIFY(w.form->panBottomLeft->isHidden());
        QVERIFY(w.form->tbtnStart->isEnabled());
    }

    // Before starting, Start checks that the encoder exists, and tells how to install it instead
    // of starting anything.
    void startWithoutTheEncoderSaysHowToInstallIt() {
        Window w;
        w.open();
        w.addTasks({"a.avi"});
        QFile::remove(w.dir.encoderPath()); // a dead link: ffmpeg was removed after the start
        // The link points into the work folder at a path that was never created, so it dangles.
        QVERIFY(QFile::link(w.work.path() + QStringLiteral("/gone/ffmpeg"), w.dir.encoderPath()));
        w.form->tbtnStartClick();
        QCOMPARE(w.desktop.messages.size(), 1);
        QVERIFY(w.desktop.messages[0].text.contains(QStringLiteral("ffmpeg is missing")));
        QVERIFY(w.desktop.messages[0].text.contains(QStringLiteral("sudo apt install ffmpeg")));
        // The row stays "OK" because the check happens before any task is started.
        QCOMPARE(w.status(0), QStringLiteral("OK"));
        QCOMPARE(w.form->RunState, int(rsIdle));
        QVERIFY(w.form->tbtnStart->isEnabled());
        QVERIFY(w.form->panBottomLeft->isHidden());
    }

    // Whether the user answers Yes or No to the question shown on closing during a run.
    void closeDuringRun_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps running") << false;
        QTest::newRow("Yes stops and closes") << true;
    }
    // The fake encoder reports its progress and then keeps running, so the run is still going when
    // the window is asked to close.
    void closeDuringRun() {
        QFETCH(bool, yes);
        auto env = useScript({"ignore-term", "progress 10 2 50", "hang"});
        Window w;
        w.open();
        w.addTasks({"a.avi", "b.avi"});
        // Counted after the probes have finished, so the only new child expected later is the
        // running encoder.
        const int childrenBefore = LiveChildren();
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        // Progress reaches 100% while the encoder stays alive, which shows that it hangs rather
        // than exits.
        QTRY_COMPARE(w.form->pgbCurrent->value(), 100); // the encoder runs and hangs
        QCOMPARE(LiveChildren(), childrenBefore + 1);

        w.desktop.yesNoAnswers.enqueue(yes);
        // close() returns true only if the window accepted the close, which here follows the
        // answer given.
        QCOMPARE(w.form->close(), yes);
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text, QStringLiteral("A conversion is running. Stop it and exit?"));
        QCOMPARE(w.desktop.messages[0].caption, w.form->ProductName);
        if (!yes) {
            QVERIFY(w.form->isVisible());
            QCOMPARE(w.form->RunState, int(rsRunning));
            QCOMPARE(w.status(0), QStringLiteral("Converting"));
            QCOMPARE(ended.count(), 0);
            // After No the run is still live, so the test stops it itself and waits for the end
            // before the Window is torn down.
            w.form->tbtnStopClick(); // let the test end the run
            QVERIFY(ended.wait(10000));
            return;
        }
        QCOMPARE(w.status(0), QStringLiteral("Stop"));
        QCOMPARE(w.status(1), QStringLiteral("OK"));
        // Back to the count before Start: the encoder process has exited and been reaped.
        QCOMPARE(LiveChildren(), childrenBefore);
        QVERIFY(w.outputs().isEmpty());
        QCOMPARE(ended.count(), 1);
        QCOMPARE(w.desktop.messages.size(), 1); // no "canceled" message for a closing window
        // Waits a little to make sure no "canceled" message arrives late from a queued event.
        QTest::qWait(100);
        QCOMPARE(w.desktop.messages.size(), 1);
    }

    // The run ends while the question to stop it is up: the question closes itself, the window stays,
    // and the end is told as usual.
    void closeQuestionGoesWhenTheRunEnds() {
        // A single task that runs long enough for the close question to be asked while it
        // converts.
        auto env = useScript({"progress 10 5 60"});
        Window w;
        w.open();
        w.addTasks({"a.avi"});
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QTRY_COMPARE(w.status(0), QStringLiteral("Converting"));
        w.desktop.yesNoAnswers.enqueue(true); // what the user would have answered, too late
        // whileAsking runs while the question is up; waiting here lets the run end underneath the
        // open question.
        w.desktop.whileAsking = [&] { QVERIFY(ended.wait(30000)); };
        // The close is refused even though Yes was queued, because the run ended before the answer
        // could apply.
        QVERIFY(!w.form->close());
        // The window dismissed the question itself once the run had ended.
        QCOMPARE(w.desktop.questionsDismissed, 1);
        // The close event comes first, then the question, then the usual end message once the
        // question has gone.
        QCOMPARE(w.desktop.events, (QStringList{"close", "ask:A conversion is running. Stop it and exit?",
                                                "message:The coversion is completed successfully."}));
        QVERIFY(w.form->isVisible());
        QCOMPARE(w.form->RunState, int(rsIdle));
        QCOMPARE(w.status(0), QStringLiteral("Complete"));
        QVERIFY(w.form->tbtnStart->isEnabled());
    }

    // Overwrite keeps what it replaces: the earlier output goes to the trash, and the row says where.
    void overwriteMovesTheEarlierFileToTheTrash() {
        // Two tasks; an earlier a.mp4 with known content sits in the output folder, and Overwrite
        // is the setting from open().
        auto env = useScript({"touch-output", "progress 10 5 60"});
        Window w;
        w.open();
        w.addTasks({"a.avi", "b.avi"});
        QVERIFY(WriteBytes(w.out + QStringLiteral("a.mp4"), "earlier"));
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QVERIFY(ended.wait(30000));
        QCOMPARE(w.status(0), QStringLiteral("Complete"));
        QCOMPARE(w.outputs(), (QStringList{"a.mp4", "b.mp4"}));
        // The new a.mp4 replaced the earlier content in place.
        QVERIFY(ReadBytes(w.out + QStringLiteral("a.mp4")) != QByteArray("earlier"));
        // The trash folder lies under the test program folder's user home, so the real user's
        // trash is never touched.
        const QString trashed = w.dir.userHome() + QStringLiteral("data/Trash/files/a.mp4");
        QCOMPARE(ReadBytes(trashed), QByteArray("earlier"));
        QCOMPARE(w.form->taskModel()->statusToolTip(0),
                 QStringLiteral("The earlier %1a.mp4 was moved to the trash (%2).").arg(w.out, trashed));
        // Only the row that actually replaced a file gets the tooltip.
        QVERIFY(w.form->taskModel()->statusToolTip(1).isEmpty());
    }

    // Two encoders: both rows convert at once, each with its own percentage drawn as a bar in the
    // Status cell while the cell's text stays "Converting"; the strip's current bar follows the row
    // started first, and its first line names both.
    void twoTasksAtOnceShowTheirOwnPercentages() {
        // Three tasks with two running at once; the third waits for a free slot.
        auto env = useScript({"touch-output", "progress 10 10 150"});
        Window w;
        w.open();
        w.addTasks({"a.avi", "b.avi", "c.avi"});
        // Setting the spin box on the dialog without opening it is enough for the run to use two
        // slots.
        w.form->SettingForm->spnSimultaneousTasks->setValue(2);
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        TaskListModel* model = w.form->taskModel();
        w.form->tbtnStartClick();
        // Waits until both running rows report at least 20%, so both percentages are real values.
        QTRY_VERIFY_WITH_TIMEOUT(model->progress(0) >= 20 && model->progress(1) >= 20, 15000);
        QCOMPARE(w.status(0), QStringLiteral("Converting"));
        QCOMPARE(w.status(1), QStringLiteral("Converting"));
        QCOMPARE(w.status(2), QStringLiteral("OK"));
        // The last column is the Status cell, which carries the percentage in ProgressRole
        // alongside its text.
        const QModelIndex cell = model->index(0, TaskListModel::kColumns - 1);
        QCOMPARE(cell.data().toString(), QStringLiteral("Converting"));
        QCOMPARE(cell.data(TaskListModel::ProgressRole).toInt(), model->progress(0));
        // A row that has not started has no progress value at all, not zero.
        QVERIFY(!model->index(2, TaskListModel::kColumns - 1).data(TaskListModel::ProgressRole).isValid());
        // The strip counts both with their percentages, and its tip names them.
        const QString both = w.form->labConvertingFile->text();
        // With two files converting, the strip's label shows the count and each file's percentage.
        QVERIFY2(QRegularExpression(QStringLiteral("^2 files: \\d+%, \\d+%$")).match(both).hasMatch(), qPrintable(both));
        const QString tip = w.form->labConvertingFile->toolTip();
        QVERIFY2(QRegularExpression(QStringLiteral("^a\\.avi  \\d+%\nb\\.avi  \\d+%$")).match(tip).hasMatch(), qPrintable(tip));
        QVERIFY(ended.wait(30000));

        for (int row = 0; row < 3; ++row) {
            QCOMPARE(w.status(row), QStringLiteral("Complete"));
            // Once a row completes its progress goes back to -1, so the cell is drawn as plain
            // text again.
            QCOMPARE(model->progress(row), -1);
        }
        QCOMPARE(w.outputs(), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
        QCOMPARE(w.form->pgbTotal->value(), 100);

        // The cell is drawn as a bar of the row's percentage, and as plain text without one.
        const auto drawn = [&](int percent) {
            // Sets row 0's percentage and grabs just the Status cell from the list's viewport.
            model->setProgress(0, percent);
            return w.form->ltvTask->viewport()->grab(w.form->ltvTask->visualRect(cell)).toImage();
        };
        // Four pictures of the same cell: no bar (-1), an empty bar, half and full.
        const QImage none = drawn(-1), empty = drawn(0), half = drawn(50), full = drawn(100);
        // Only neighbouring pairs are compared, which is enough to show that the bar's length and
        // whether a bar is drawn both change the picture.
        QVERIFY(empty != half && half != full && full != none);
        // Puts row 0 back to no progress after the drawing checks.
        model->setProgress(0, -1);
    }

    // A file given on the command line is added before any profile is loaded; its indexed name
    // (the output would name the source) still takes the profile's extension.
    void commandLineFileGetsTheProfileExtension() {
        // Under its extra guard touch-output fires only for a conversion whose arguments contain
        // ".partial-".
        auto env = useScript({"ifarg .partial- touch-output"});
        Window w;
        // The profile is written before the window opens, so it is loaded at startup and is the
        // only one available.
        QFile profile(w.dir.profilesDir() + QStringLiteral("OnlyAvi.cvp"));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        // Type=avi is what makes ProfileExt ".avi", as checked once the window is open.
        profile.write("[Main]\r\nType=avi\r\nPara=1\r\n0=Video Codec\r\n"
                      "[Video Codec]\r\nSort=1\r\nList=1\r\nCaption=MPEG-4,\r\nValue=mpeg4,\r\nIndex=0\r\n"
                      "cmd=-vcodec\r\n");
        profile.close();
        // The source lies in the output folder itself, so the output's plain name would be the
        // source's name.
        const QString source = w.out + QStringLiteral("good.avi");
        QVERIFY(QFile(source).open(QIODevice::WriteOnly));
        // The source is passed as a command-line argument, so it is added while the window starts.
        w.open({source});
        QCOMPARE(w.form->ProfileExt, QStringLiteral(".avi"));
        QTRY_COMPARE(w.form->taskModel()->rowCount(), 1);
        // Column 4 of the row holds the extension its output will take.
        QCOMPARE(w.form->taskModel()->subItem(0, 4), QStringLiteral(".avi"));
        // addTasks was not used, so the list buttons are enabled here before Start.
        w.form->EnableListButtons();
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QVERIFY(ended.wait(20000));
        QCOMPARE(w.status(0), QStringLiteral("Complete"));
        // The source stays untouched and the output takes the indexed name good_1.avi.
        QCOMPARE(w.outputs(), (QStringList{"good.avi", "good_1.avi"}));
    }

    // The real encoder and prober run on a generated clip; the row's new file name and start and
    // end times must all reach the output.
    void realEncoderHonoursNameAndClip() {
        Window w(QStringLiteral(RW_FFMPEG));
        QFile profile(w.dir.profilesDir() + QStringLiteral("TestAvi.cvp"));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("[Main]\r\nType=avi\r\nPara=1\r\n0=Video Codec\r\n"
                      "[Video Codec]\r\nSort=1\r\nList=1\r\nCaption=MPEG-4,\r\nValue=mpeg4,\r\nIndex=0\r\n"
                      "cmd=-vcodec\r\n");
        profile.close();
        // A three-second clip with no audio track, so the profile only has to deal with video.
        const QString clip = MakeClip(w.src, QStringLiteral("source.mp4"), 3.0, {QStringLiteral("-an")});
        QVERIFY(!clip.isEmpty());
        w.open();
        // Choosing the entry alone is not relied on; the change handler is called directly so
        // ProfileExt follows the chosen profile.
        w.form->cmbProfile->setCurrentIndex(w.form->cmbProfile->findText(QStringLiteral("TestAvi")));
        w.form->cmbProfileChange();
        QCOMPARE(w.form->ProfileExt, QStringLiteral(".avi"));

        // The queued answer is the file the add dialog returns when tbtnAddFileClick asks for one.
        w.desktop.openAnswers.enqueue({clip});
        w.form->tbtnAddFileClick();
        QCOMPARE(w.form->vleOutput->model()->valueOf("New Filename"), QStringLiteral("source.avi"));
        // Polls until the probe has filled the row's first column before its values are edited.
        QTRY_VERIFY(!w.form->taskModel()->subItem(0, 0).isEmpty());
        ValueListModel* grid = w.form->vleOutput->model();
        grid->setValueOf("New Filename", "clip.avi");
        grid->setValueOf("Start Time", "00:00:01");
        grid->setValueOf("End Time", "00:00:02");
        // The edits in the grid take effect only after validation, before Start is pressed.
        w.form->vleOutputValidate();

        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QVERIFY(ended.wait(60000));
        QCOMPARE(w.status(0), QStringLiteral("Complete"));
        QCOMPARE(w.outputs(), QStringList{"clip.avi"});
        // Start 1 s and end 2 s should give about one second of output; 0.15 s of tolerance allows
        // for frame boundaries.
        const double seconds = ProbeDuration(w.out + QStringLiteral("clip.avi"));
        QVERIFY2(qAbs(seconds - 1.0) < 0.15, qPrintable(QString::number(seconds)));
        QCOMPARE(w.desktop.events, QStringList{"message:The coversion is completed successfully."});
    }

    // A source with a picture subtitle track converts with the shipped MP4 profile, which keeps every
    // track: the window hands the prober's facts to the run, and the picture track is left out.
    void realEncoderLeavesOutPictureSubtitles() {
        // The profile shipped with the program is copied in unchanged.
        Window w(QStringLiteral(RW_FFMPEG));
        const QString shipped = QStringLiteral("MP4 - H.264 AAC.cvp");
        QVERIFY(QFile::copy(QStringLiteral(RW_PROFILES_DIR "/") + shipped, w.dir.profilesDir() + shipped));
        const QString clip = MakeClip(w.work.path(), QStringLiteral("clip.mp4"), 1.0);
        const QString disc = AddSubpictures(clip, w.src, QStringLiteral("disc.mkv"), QStringLiteral("eng"));
        QVERIFY(!disc.isEmpty());
        w.open();
        QCOMPARE(w.form->ProfileExt, QStringLiteral(".mp4"));
        // Added directly and started at once, without waiting for the probe as addTasks does.
        w.form->AddTaskFile(disc);
        w.form->EnableListButtons();
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick(); // before the probe has answered: the run waits for it
        QVERIFY(ended.wait(60000));
        QVERIFY2(w.status(0) == QStringLiteral("Complete"),
                 qPrintable(w.form->taskModel()->statusToolTip(0)));
        // The probe recorded the picture subtitle stream on the row, which is how the run knows to
        // leave it out.
        QVERIFY(w.form->taskModel()->streams(0).contains(QStringLiteral("s:b:dvd_subtitle:eng")));
        QCOMPARE(w.outputs(), QStringList{"disc.mp4"});
        // No subtitle stream is left in the output: asking for its codec name gives an empty
        // result.
        QCOMPARE(FfprobeField(w.out + QStringLiteral("disc.mp4"), "stream=codec_name", "s"), QString());
    }
};

// Creates the QApplication that the main windows need and runs every private slot as a test.
QTEST_MAIN(TestRunUi)
#include "tst_run_ui.moc"
