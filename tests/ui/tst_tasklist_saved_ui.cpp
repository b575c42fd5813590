// The task list outlives the window: closed and opened again, killed in the middle of a run, or
// finding a saved list it cannot read; and "Remove Completed" in the list's pop-up menu.
#include "core/files/userfiles.h"
#include "core/probing/probeclient.h"
#include "core/tasks/tasklistfile.h"
#include "gui/dialogs/settingform.h"
#include "gui/mainwindow/mainform.h"
#include "gui/widgets/valuelisteditor.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>

namespace {

// Probes report ten seconds and 320x240; a conversion (its output lies in "outdir_zq") runs as
// `conversion` says.
QStringList Script(const QStringList& conversion = {}) {
    QStringList lines = {
        QStringLiteral("echoargs"),
        QStringLiteral("line   Duration: 00:00:10.00, start: 0.000000, bitrate: 100 kb/s"),
        QStringLiteral("line     Stream #0:0: Video: mpeg4, yuv420p, 320x240, 25 fps"),
    };
    for (const QString& line : conversion)
        lines << QStringLiteral("ifarg outdir_zq ") + line;
    return lines;
}

struct Program {
    TestProgramDir dir{QStringLiteral(RW_FAKE_ENCODER), false, QStringLiteral(RW_FAKE_PROBER)};
    QTemporaryDir work;
    FakeDesktop desktop;
    std::unique_ptr<TMainForm> form;
    QString src, out;

    Program() {
        src = work.path() + QStringLiteral("/srcdir/");
        out = work.path() + QStringLiteral("/outdir_zq/");
        QDir().mkpath(src);
        QDir().mkpath(out);
    }
    // Source files that exist, so the command line takes them.
    QStringList files(const QStringList& names) const {
        QStringList paths;
        for (const QString& n : names) {
            QFile(src + n).open(QIODevice::WriteOnly);
            paths << src + n;
        }
        return paths;
    }
    void open(const QStringList& args = {}) {
        form = std::make_unique<TMainForm>(dir.path(), args, &desktop);
        form->CreateDialogs();
        form->show();
        form->ProfileExt = QStringLiteral(".mp4");
        QTRY_COMPARE(form->probeClient()->pendingCount(), 0);
    }
    void close() {
        QVERIFY(form->close());
        form.reset();
    }
    QString listFile() const { return UserFiles::StateDir(dir.path()) + TaskListFileName(); }
    QStringList names() const {
        QStringList list;
        for (int r = 0; r < form->taskModel()->rowCount(); ++r)
            list << QFileInfo(form->taskModel()->caption(r)).fileName();
        return list;
    }
    QString status(int row) const { return form->taskModel()->subItem(row, 2); }
    void select(const QVector<int>& rows) {
        form->ltvTask->clearSelection();
        for (int r : rows)
            form->ltvTask->selectionModel()->select(form->taskModel()->index(r, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void setText(int row, int subItem, const QString& text) {
        // Only the selected field is written.
        ltvItemData rec;
        rec.StatusText = text;
        rec.NewFileName = text;
        form->SetTaskData(row, subItem, rec);
    }
    bool removeCompletedOffered() {
        form->ppmTaskPopup();
        return form->RemoveCompleted1->isEnabled();
    }
};

} // namespace

class TestTaskListSavedUi : public QObject {
    Q_OBJECT
    QTemporaryDir scripts_;

    std::unique_ptr<ScopedEnv> useScript(const QStringList& conversion = {}, const QString& name = "s.txt") {
        return std::make_unique<ScopedEnv>("RW_FAKE_SCRIPT",
                                           WriteFakeScript(scripts_.path(), Script(conversion), name));
    }

private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void listComesBackAfterClosing() {
        auto env = useScript();
        Program p;
        // A program folder that keeps the user's files (a portable copy), so the list's folder is the
        // same in both sessions whatever the preferences do meanwhile.
        QVERIFY(WriteBytes(p.dir.path() + QStringLiteral("Preferences.ini"), ""));
        p.open(p.files({"a.avi", "b.avi", "c.avi"}));
        QCOMPARE(p.names(), (QStringList{"a.avi", "b.avi", "c.avi"}));
        p.setText(0, 3, QStringLiteral("renamed")); // as an edit of the output grid stores it
        p.setText(1, 2, kStatusComplete);           // as a run leaves it
        p.form->taskModel()->setStatusToolTip(2, QStringLiteral("why it failed"));
        p.setText(2, 2, kStatusFailed);
        p.select({2});
        p.form->tbtnUpClick();
        p.close(); // at once: closing writes what is still pending

        QVERIFY(QFile::exists(p.listFile()));
        // The saved rows come first, then the command line's files; a path already there is skipped.
        p.open(p.files({"d.avi", "a.avi"}));
        QCOMPARE(p.names(), (QStringList{"a.avi", "c.avi", "b.avi", "d.avi"}));
        ltvItemData a;
        p.form->GetTaskData(0, selAll, a);
        QCOMPARE(a.NewFileName, QStringLiteral("renamed"));
        QCOMPARE(a.LengthText, QStringLiteral("00:00:10.00"));
        QCOMPARE(a.ClipEndSec, 10.0);
        QCOMPARE(p.status(1), kStatusFailed);
        QCOMPARE(p.form->taskModel()->statusToolTip(1), QStringLiteral("why it failed"));
        QCOMPARE(p.status(2), kStatusComplete);
        QCOMPARE(p.status(3), kStatusOK);
        QVERIFY(p.form->tbtnStart->isEnabled() && p.form->tbtnClear->isEnabled());
        QVERIFY(p.desktop.messages.isEmpty());

        // "Remove Completed" follows "Clear" in the menu and takes only the completed rows.
        const QList<QAction*> items = p.form->ppmTask->actions();
        QCOMPARE(items.indexOf(p.form->RemoveCompleted1), items.indexOf(p.form->Clear1) + 1);
        QCOMPARE(p.form->RemoveCompleted1->text(), QStringLiteral("Remove Completed"));
        QVERIFY(p.removeCompletedOffered());
        p.select({2, 3});
        p.form->ltvTaskClick();
        QCOMPARE(p.form->vleOutput->model()->valueOf("New Filename"), QStringLiteral("b.mp4"));
        p.form->RemoveCompleted1->trigger();
        QCOMPARE(p.names(), (QStringList{"a.avi", "c.avi", "d.avi"}));
        QCOMPARE(p.form->selectedRows(), QVector<int>{2});
        // The grid showed the task that went; it now shows the selected one that stayed.
        QCOMPARE(p.form->vleOutput->model()->valueOf("New Filename"), QStringLiteral("d.mp4"));
        QVERIFY(p.form->tbtnStart->isEnabled() && p.form->tbtnRemove->isEnabled());
        // Saved without closing.
        QTRY_COMPARE(ParseTaskList(ReadBytes(p.listFile())).tasks.size(), 3);

        // Locked during a run like the rest of the list.
        p.form->RunState = rsRunning;
        QVERIFY(!p.removeCompletedOffered());
        p.form->RemoveCompleted1Click();
        QCOMPARE(p.form->taskModel()->rowCount(), 3);
        p.form->RunState = rsIdle;

        for (int row = 0; row < 3; ++row)
            p.setText(row, 2, kStatusComplete);
        QVERIFY(p.removeCompletedOffered());
        p.form->RemoveCompleted1->trigger();
        QCOMPARE(p.form->taskModel()->rowCount(), 0);
        for (QToolButton* b :
             {p.form->tbtnUp, p.form->tbtnDown, p.form->tbtnRemove, p.form->tbtnClear, p.form->tbtnStart})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!p.removeCompletedOffered());
        QCOMPARE(p.form->vleOutput->model()->valueOf("New Filename"), QString());
        p.close();
        p.open();
        QCOMPARE(p.form->taskModel()->rowCount(), 0);
    }

    // A list saved without a source's stream facts (by an older build) asks the prober for those
    // only: the row keeps its length and the clip the user chose. A row saved with them is not asked.
    void savedRowsWithoutStreamFactsAreProbedForThemOnly() {
        auto env = useScript();
        Program p;
        const QString log = p.work.filePath(QStringLiteral("asked.txt"));
        ScopedEnv logEnv("RW_FAKE_PROBER_LOG", log);
        const QStringList paths = p.files({"old.avi", "known.avi"});
        QVector<Task> saved(2);
        for (int i = 0; i < 2; ++i) {
            saved[i].rec.InputFile = paths[i];
            saved[i].rec.LengthText = QStringLiteral("00:00:20.00");
            saved[i].rec.SizeText = QStringLiteral(" 640x480");
            saved[i].rec.StatusText = kStatusOK;
            saved[i].rec.StartTimeText = QStringLiteral("00:00:00.0");
            saved[i].rec.ClipStartText = QStringLiteral("00:00:05.0");
            saved[i].rec.ClipEndText = QStringLiteral("00:00:08.0");
            saved[i].rec.ClipLengthText = QStringLiteral("00:00:03.0");
        }
        saved[1].streams = QStringLiteral("v:-:mpeg4: s:b:dvd_subtitle:deu");
        QVERIFY(QDir().mkpath(QFileInfo(p.listFile()).path()));
        QVERIFY(WriteBytes(p.listFile(), SerializeTaskList(saved)));

        p.open();
        QCOMPARE(p.form->taskModel()->streams(0), QStringLiteral("v:-:h264: a:-:aac:eng"));
        QCOMPARE(p.form->taskModel()->streams(1), QStringLiteral("v:-:mpeg4: s:b:dvd_subtitle:deu"));
        for (int row = 0; row < 2; ++row) {
            ltvItemData rec;
            p.form->GetTaskData(row, selAll, rec);
            QCOMPARE(rec.LengthText, QStringLiteral("00:00:20.00"));
            QCOMPARE(rec.SizeText, QStringLiteral(" 640x480"));
            QCOMPARE(rec.ClipStartText, QStringLiteral("00:00:05.0"));
            QCOMPARE(rec.ClipLengthText, QStringLiteral("00:00:03.0"));
        }
        QCOMPARE(ReadBytes(log), QFile::encodeName(paths[0]).toHex() + '\n');
        p.close();
        QCOMPARE(ParseTaskList(ReadBytes(p.listFile())).tasks.value(0).streams,
                 QStringLiteral("v:-:h264: a:-:aac:eng"));
    }

    void unreadableListIsSetAsideAndReported() {
        auto env = useScript();
        Program p;
        QVERIFY(WriteBytes(p.dir.path() + QStringLiteral("Preferences.ini"), ""));
        const QString folder = UserFiles::StateDir(p.dir.path());
        QVERIFY(WriteBytes(p.listFile(), "{\"format\":\"reelwright task list\",\"version\":1,\"tasks\":[{"));

        p.open(p.files({"a.avi"}));
        QCOMPARE(p.desktop.messages.size(), 1);
        QCOMPARE(p.desktop.messages[0].icon, Desktop::Icon::Warning);
        QVERIFY(p.desktop.messages[0].text.contains(p.listFile()));
        QCOMPARE(p.names(), QStringList{"a.avi"});
        const QStringList aside = QDir(folder).entryList({"tasklist.json.damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(p.desktop.messages[0].text.contains(aside[0]));
        QVERIFY(ReadBytes(folder + aside[0]).endsWith("[{"));
        // The new list is saved beside the one kept aside.
        QTRY_COMPARE(ParseTaskList(ReadBytes(p.listFile())).tasks.size(), 1);
        QCOMPARE(p.desktop.messages.size(), 1);
    }

    void killedInTheMiddleOfARunComesBackStopped() {
        // The first task hangs once it has started; the window's process is then killed outright.
        auto env = useScript({"progress 10 3 20", "hang"});
        Program p;
        const QStringList files = p.files({"a.avi", "b.avi"});
        QProcess host;
        host.setProcessChannelMode(QProcess::ForwardedChannels);
        host.start(QStringLiteral(RW_WINDOW_HOST), QStringList{p.dir.path(), p.out} + files);
        QVERIFY(host.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(ParseTaskList(ReadBytes(p.listFile())).tasks.size() == 2 &&
                                     ReadBytes(p.listFile()).contains("\"Converting\""),
                                 30000);
        QCOMPARE(host.state(), QProcess::Running);
        host.kill();
        QVERIFY(host.waitForFinished());
        QCOMPARE(host.exitStatus(), QProcess::CrashExit);
        // What the killed run left in the output folder (its temporary output).
        const QStringList leftover = QDir(p.out).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(leftover.size(), 1);

        p.open();
        QCOMPARE(p.names(), (QStringList{"a.avi", "b.avi"}));
        QCOMPARE(p.status(0), kStatusStop);
        QCOMPARE(p.status(1), kStatusOK);
        QVERIFY(p.desktop.messages.isEmpty());
        QVERIFY(p.form->tbtnStart->isEnabled());

        // The next run into the same folder converts both, and keeps nothing of the killed run.
        auto finishing = useScript({"progress 10 2 10"}, QStringLiteral("finishing.txt"));
        p.form->edtOutputdir->setText(p.out);
        p.form->SettingForm->chkOpenDir->setChecked(false);
        p.form->SettingForm->rdbOverWrite->setChecked(true);
        QSignalSpy ended(p.form.get(), &TMainForm::runEnded);
        p.form->tbtnStartClick();
        QVERIFY(ended.wait(20000));
        QCOMPARE(p.status(0), kStatusComplete);
        QCOMPARE(p.status(1), kStatusComplete);
        QStringList expected = {"a.mp4", "b.mp4"};
        QCOMPARE(QDir(p.out).entryList(QDir::Files | QDir::Hidden), expected);
    }
};

QTEST_MAIN(TestTaskListSavedUi)
#include "tst_tasklist_saved_ui.moc"
