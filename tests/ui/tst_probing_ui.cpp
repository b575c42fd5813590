// The main window never waits for probes: rows appear at once and fill in by path, Start waits for
// the rows it needs, bad inputs give rows without length and size, and files that cannot be added
// are reported in one message. The fake prober ("slow", "hang" in a name) or the real one.
#include "core/probing/probeclient.h"
#include "gui/dialogs/settingform.h"
#include "gui/mainwindow/mainform.h"
#include "gui/widgets/valuelisteditor.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A main window against a throwaway program folder with the fake encoder and the given prober; an
// empty prober path is how missingProberIsReportedAtStart leaves the prober out.
struct Window {
    TestProgramDir dir;
    FakeDesktop desktop;
    std::unique_ptr<TMainForm> form;

    // args are passed to the form as command-line paths, so they become rows during construction.
    explicit Window(const QString& prober = QStringLiteral(RW_FAKE_PROBER), const QStringList& args = {})
        : dir(QStringLiteral(RW_FAKE_ENCODER), false, prober) {
        form = std::make_unique<TMainForm>(dir.path(), args, &desktop);
        // The dialogs are created before any case runs, because cases read and set controls on
        // SettingForm.
        form->CreateDialogs();
        // A fixed output extension makes the expected ".mp4" and the output names in
        // subfoldersKeepTheTree predictable.
        form->ProfileExt = QStringLiteral(".mp4");
    }
    // Fills a record with all of row r's fields through GetTaskData with selAll.
    ltvItemData row(int r) const {
        ltvItemData rec;
        form->GetTaskData(r, selAll, rec);
        return rec;
    }
    int rowOf(const QString& path) const { return form->taskModel()->findCaption(path); }
    // Row captions in display order, used to check both which files became rows and their order.
    QStringList captions() const {
        QStringList out;
        for (int r = 0; r < form->taskModel()->rowCount(); ++r)
            out << form->taskModel()->caption(r);
        return out;
    }
    // True once the probe client has no pending requests; gives up after 20 s and returns false,
    // so callers wrap it in QVERIFY.
    bool probed() const {
        return QTest::qWaitFor([this] { return form->probeClient()->pendingCount() == 0; }, 20000);
    }
};

// Creates an empty file at path; the QFile closes it when it goes out of scope.
void Touch(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

} // namespace

class TestProbingUi : public QObject {
    Q_OBJECT
    QTemporaryDir media_;
    // A one-second clip shared by the cases; the real prober reports its length as 00:00:01.04.
    QString clip_;

private slots:
    void initTestCase() {
        QVERIFY(media_.isValid());
        clip_ = MakeClip(media_.path(), QStringLiteral("clip.avi"), 1.0);
        QVERIFY(!clip_.isEmpty());
    }

    void rowsAppearAtOnceAndFillIn() {
        Window w;
        w.form->show();
        // "slow" in a name delays the fake prober, so the checks right after adding run before any
        // result arrives.
        const QStringList paths{"/v/slow a.avi", "/v/slow b.mpeg", "/v/slow c"};
        for (const QString& p : paths)
            w.form->AddTaskFile(p);
        // Rows exist as soon as AddTaskFile returns: captions, status, output name and extension
        // are set, and only the probed fields are empty.
        QCOMPARE(w.captions(), paths);
        ltvItemData rec = w.row(1);
        QCOMPARE(rec.StatusText, QStringLiteral("OK"));
        QCOMPARE(rec.NewFileName, QStringLiteral("slow b"));
        QCOMPARE(rec.OutputExt, QStringLiteral(".mp4"));
        QCOMPARE(rec.LengthText, QString()); // not read yet

        // Waiting for the last row is enough before checking all three, since every row gets the
        // same answer from the fake prober.
        QTRY_COMPARE(w.row(2).LengthText, QStringLiteral("00:00:10.00"));
        for (int r = 0; r < paths.size(); ++r) {
            rec = w.row(r);
            QCOMPARE(rec.LengthText, QStringLiteral("00:00:10.00"));
            QCOMPARE(rec.SizeText, QStringLiteral(" 320x240"));
            QCOMPARE(rec.StartTimeText, QStringLiteral("00:00:00.0"));
            QCOMPARE(rec.EndTimeText, QStringLiteral("00:00:10.00"));
            QCOMPARE(rec.ClipLengthText, QStringLiteral("00:00:10.00"));
            QCOMPARE(rec.ClipStartText, QStringLiteral("00:00:00.0"));
            QCOMPARE(rec.ClipEndText, QStringLiteral("00:00:10.00"));
        }
        w.form->hide();
    }

    // Results find their row by path: moved rows get their own, removed ones nothing.
    void resultsFollowTheRowsByPath() {
        Window w;
        // The row with "bad" in its name is expected to end with an empty length and size.
        const QStringList paths{"/v/slow 0.avi", "/v/slow 1.avi", "/v/bad slow 2.avi", "/v/slow 3.avi"};
        for (const QString& p : paths)
            w.form->AddTaskFile(p);
        // Both edits happen while the probes are pending. Removing row 1 leaves slow 0, bad slow
        // 2, slow 3; swapping rows 0 and 2 gives slow 3, bad slow 2, slow 0.
        w.form->taskModel()->removeTask(1);
        w.form->taskModel()->swapTasks(0, 2);
        QVERIFY(w.probed());
        QCOMPARE(w.captions(), (QStringList{"/v/slow 3.avi", "/v/bad slow 2.avi", "/v/slow 0.avi"}));
        // Each result lands on the row whose path it was made for, wherever that row now is, and
        // the removed row's result lands nowhere.
        QCOMPARE(w.row(0).LengthText, QStringLiteral("00:00:10.00"));
        QCOMPARE(w.row(1).LengthText, QString());
        QCOMPARE(w.row(1).SizeText, QString());
        QCOMPARE(w.row(2).LengthText, QStringLiteral("00:00:10.00"));
    }

    void commandLineRowsBeforeTheirProbes() {
        Window w(QStringLiteral(RW_PROBER), {clip_});
        QCOMPARE(w.captions(), QStringList{clip_});
        QCOMPARE(w.row(0).LengthText, QString()); // the window is shown before the files are read
        w.form->show();
        QTRY_COMPARE(w.row(0).LengthText, QStringLiteral("00:00:01.04"));
        // The size text is whatever the real prober reports for the clip, written with its leading
        // space.
        QCOMPARE(w.row(0).SizeText, QStringLiteral(" 160x120 [SAR 1:1 DAR 4:3]"));
        QVERIFY(w.desktop.messages.isEmpty());
        w.form->hide();
    }

    void startWaitsForPendingProbes() {
        QTemporaryDir scripts;
        // ScopedEnv sets the variable for the lifetime of this case, pointing the fake encoder at
        // the written script.
        const ScopedEnv script("RW_FAKE_SCRIPT", WriteFakeScript(scripts.path(), {"progress 10 2 20"}));
        Window w;
        w.form->show();
        w.form->edtOutputdir->setText(media_.path());
        for (const char* p : {"/v/slow 1.avi", "/v/slow 2.avi"})
            w.form->AddTaskFile(QString::fromUtf8(p));
        w.form->EnableListButtons();
        // The length each row has when its conversion starts.
        QStringList lengthsAtStart;
        // Rows whose conversion has already been recorded; later dataChanged signals for the same
        // row must not add a second entry.
        QSet<int> started;
        // Using the form as the context object ends the connection when the form is destroyed at
        // the end of the case.
        connect(w.form->taskModel(), &QAbstractItemModel::dataChanged, w.form.get(),
                [&](const QModelIndex& i) {
                    // Column 2 holds the status and column 0 the length, so each entry is the
                    // row's length at the moment it first shows "Converting".
                    if (w.form->taskModel()->subItem(i.row(), 2) == QLatin1String("Converting") &&
                        !started.contains(i.row())) {
                        started.insert(i.row());
                        lengthsAtStart << w.form->taskModel()->subItem(i.row(), 0);
                    }
                });
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QVERIFY(!w.form->tbtnRemove->isEnabled()); // locked from the press on
        QVERIFY(!w.form->tbtnStart->isEnabled());
        QVERIFY(w.form->tbtnAddFile->isEnabled()); // files added now join the run
        QVERIFY(w.form->tbtnStop->isEnabled());
        QVERIFY(ended.wait(20000));
        // Both rows already had their length when their conversion began, so Start waited for the
        // slow probes.
        QCOMPARE(lengthsAtStart, (QStringList{"00:00:10.00", "00:00:10.00"}));
        QCOMPARE(w.form->taskModel()->subItem(1, 2), QStringLiteral("Complete"));
        QVERIFY(w.form->ltvTask->isEnabled());
        w.form->hide();
    }

    void stopWhileWaitingForProbes() {
        QTemporaryDir scripts;
        // The fake encoder's log path; its absence at the end shows no conversion ran.
        const ScopedEnv log("RW_FAKE_LOG", scripts.path() + QStringLiteral("/log.txt"));
        Window w;
        w.form->show();
        w.form->edtOutputdir->setText(media_.path());
        // "hang" in the name keeps the fake prober from answering, so Start can only wait.
        w.form->AddTaskFile(QStringLiteral("/v/hang.avi"));
        w.form->EnableListButtons();
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QTest::qWait(200);
        // 200 ms after Start the run is still idle, waiting for the probe, yet Start is already
        // disabled.
        QCOMPARE(w.form->RunState, int(rsIdle));
        QVERIFY(!w.form->tbtnStart->isEnabled());
        // Stop while waiting ends the run once, gives back the list and Start, and reports the
        // cancellation in a single message.
        w.form->tbtnStopClick();
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(w.form->ltvTask->isEnabled());
        QVERIFY(w.form->tbtnStart->isEnabled());
        QVERIFY(!w.form->tbtnStop->isEnabled());
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text, QStringLiteral("The Coversion is canceled."));
        QVERIFY(!QFile::exists(scripts.path() + QStringLiteral("/log.txt"))); // nothing converted
        w.form->hide();
    }

    // With the real prober: whatever the file, a row of its own without length and size, marked
    // "Failed" at once with the reason in its tool tip, and the file after it gets its own.
    void badFilesGiveRowsWithoutFields_data() {
        // Each row names one kind of input that cannot be read; only the name varies between rows.
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.avi";
        QTest::newRow("folder") << "folder.avi";
        QTest::newRow("corrupt") << "corrupt.avi";
        // Names with a newline, quotes or a leading dash must reach the prober as a path and still
        // become a single row.
        QTest::newRow("newline") << "two\nlines.avi";
        QTest::newRow("quotes and a leading dash") << "-i \"x\" 'y'.avi";
    }
    void badFilesGiveRowsWithoutFields() {
        QFETCH(QString, name);
        QTemporaryDir tmp;
        const QString bad = tmp.path() + u'/' + name;
        // A missing file gets nothing on disk, a folder is made under the file name, the corrupt
        // one gets content, and the rest are empty files.
        if (name == "folder.avi")
            QVERIFY(QDir().mkpath(bad));
        else if (name == "corrupt.avi") {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A 24-byte chunk repeated 300 times, 7200 bytes that start like an AVI header but do
            // not decode.
            f.write(QByteArray("RIFF\x10\0\0\0AVI LIST garbage", 24).repeated(300));
        } else if (name != "missing.avi")
            Touch(bad);
        Window w(QStringLiteral(RW_PROBER));
        w.form->AddTaskFile(bad);
        // The good clip is added after the bad file to show one failure does not spoil the row
        // after it.
        w.form->AddTaskFile(clip_);
        QVERIFY(w.probed());
        QCOMPARE(w.captions(), (QStringList{bad, clip_}));
        QCOMPARE(w.row(0).LengthText, QString());
        QCOMPARE(w.row(0).SizeText, QString());
        QCOMPARE(w.row(0).StatusText, QStringLiteral("Failed"));
        const QString tip = w.form->taskModel()->statusToolTip(0);
        // The tool tip starts with a fixed phrase; the prober's own detail may follow and is not
        // checked.
        QVERIFY2(tip.startsWith(QStringLiteral("The source cannot be read")), qPrintable(tip));
        QCOMPARE(w.row(1).StatusText, QStringLiteral("OK"));
        QCOMPARE(w.row(1).LengthText, QStringLiteral("00:00:01.04"));
        QVERIFY(w.desktop.messages.isEmpty());
    }

    // Pipes, sockets, devices and names that cannot be represented are never rows and never
    // skipped without a word: one message per adding, naming how many and which folder.
    void unaddableFilesAreReported_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("folder picker") << "folder";
        QTest::newRow("command line") << "args";
        QTest::newRow("drop") << "drop";
    }
    void unaddableFilesAreReported() {
        QFETCH(QString, route);
        QTemporaryDir tmp;
        // d ends in a slash, so the names below are appended directly and match the folder text in
        // the message.
        const QString d = tmp.path() + u'/';
        QVERIFY(QFile::copy(clip_, d + "good.avi"));
        // A named pipe with a video name, so a name check alone would let it through.
        QVERIFY(mkfifo(QFile::encodeName(d + "pipe.avi").constData(), 0600) == 0);
        // The byte 0xff never occurs in UTF-8, so this name cannot be represented as a QString
        // path.
        const QByteArray odd = QFile::encodeName(d) + "b\xff.avi";
        // Created through an encode and decode round trip; it is not among the expected captions.
        Touch(QFile::decodeName(QFile::encodeName(d) + "ok.txt"));
        {
            // The raw POSIX calls take the byte name as it is, with no QString conversion.
            const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        // Removes the odd file on every exit from the case, including the early return of a failed
        // QVERIFY.
        const auto unlinkOdd = qScopeGuard([&] { ::unlink(odd.constData()); });

        // Held through a pointer because each route builds the window differently.
        std::unique_ptr<Window> w;
        if (route == "args") {
            w = std::make_unique<Window>(QStringLiteral(RW_PROBER), QStringList{tmp.path()});
        } else {
            w = std::make_unique<Window>(QStringLiteral(RW_PROBER));
            if (route == "folder") {
                // The queued answer is what the fake desktop returns when the folder picker asks
                // for a folder.
                w->desktop.folderAnswers.enqueue(tmp.path());
                w->form->tbtnAddDirClick();
            } else {
                // A drop names only the pipe and the good clip, which is why the UTF-8 checks
                // below are skipped for this route.
                w->form->DropFiles({d + "pipe.avi", d + "good.avi"});
            }
        }
        QCOMPARE(w->captions(), QStringList{d + "good.avi"});
        QCOMPARE(w->desktop.messages.size(), 1);
        const QString text = w->desktop.messages[0].text;
        QVERIFY2(text.contains(QStringLiteral("not regular files")), qPrintable(text));
        // The message gives a count and the folder for each reason, then the names.
        QVERIFY2(text.contains(QStringLiteral("1 in %1: pipe.avi").arg(d)), qPrintable(text));
        if (route != "drop") {
            QVERIFY2(text.contains(QStringLiteral("not valid UTF-8")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("1 in %1: b").arg(d)), qPrintable(text));
        }
        // All problems from one adding go into one warning, whichever route added the files.
        QCOMPARE(w->desktop.messages[0].icon, Desktop::Icon::Warning);
        QVERIFY(w->probed());
        QCOMPARE(w->row(0).LengthText, QStringLiteral("00:00:01.04"));
    }

    // With "Include subfolders" a folder brings its tree (hidden folders and a link back up left out),
    // each task keeps its folder, and the outputs land in the same folders below the output folder.
    void subfoldersKeepTheTree() {
        QTemporaryDir work;
        const QString root = work.path() + QStringLiteral("/lib/");
        // ".hidden" and the link made below are the parts of the tree that must be left out.
        for (const char* f : {"S1", "S2/deep", ".hidden"})
            QVERIFY(QDir().mkpath(root + QString::fromUtf8(f)));
        for (const char* f : {"a.avi", "S1/Episode 1.avi", "S2/deep/Episode 1.avi", ".hidden/x.avi"})
            Touch(root + QString::fromUtf8(f));
        // The link inside S1 points back at root, so a walk that followed it would revisit the
        // whole tree.
        QVERIFY(QFile::link(root, root + QStringLiteral("S1/back up")));
        const QString out = work.path() + QStringLiteral("/out/");
        QVERIFY(QDir().mkpath(out));

        Window w;
        w.form->show();
        w.form->AddTaskFolder(root);
        QCOMPARE(w.captions(), QStringList{root + "a.avi"}); // off: the folder alone, as always
        w.form->tbtnClearClick();
        // The same folder is added again with subfolders on, after clearing the list.
        w.form->SettingForm->chkSubfolders->setChecked(true);
        w.form->AddTaskFolder(root);
        QCOMPARE(w.captions(),
                 (QStringList{root + "a.avi", root + "S1/Episode 1.avi", root + "S2/deep/Episode 1.avi"}));
        const TaskListModel* model = w.form->taskModel();
        QCOMPARE((QStringList{model->subfolder(0), model->subfolder(1), model->subfolder(2)}),
                 (QStringList{"", "S1/", "S2/deep/"}));
        QVERIFY(w.probed());

        QTemporaryDir scripts;
        // The script makes the fake encoder write the outputs that the final loop checks for a
        // size of 4 bytes.
        const ScopedEnv script("RW_FAKE_SCRIPT", WriteFakeScript(scripts.path(), {"touch-output 4"}));
        w.form->edtOutputdir->setText(out);
        w.form->SettingForm->chkOpenDir->setChecked(false);
        w.form->EnableListButtons();
        QSignalSpy ended(w.form.get(), &TMainForm::runEnded);
        w.form->tbtnStartClick();
        QVERIFY(ended.wait(20000));
        // Each output sits in the same relative folder below the output folder as its source did
        // below root.
        for (const char* f : {"a.mp4", "S1/Episode 1.mp4", "S2/deep/Episode 1.mp4"})
            QVERIFY2(QFileInfo(out + QString::fromUtf8(f)).size() == 4, f);
        w.form->hide();
    }

    void missingProberIsReportedAtStart() {
        // An empty prober path builds the program folder without a prober, and the warning appears
        // during construction.
        Window w{QString()};
        QCOMPARE(w.desktop.messages.size(), 1);
        // The message names the full path where the prober was expected.
        QVERIFY(w.desktop.messages[0].text.contains(w.dir.path() + QStringLiteral("reelwright-probe")));
        QCOMPARE(w.desktop.messages[0].caption, QStringLiteral("Reelwright"));
        QCOMPARE(w.desktop.messages[0].icon, Desktop::Icon::Warning);
        w.form->AddTaskFile(clip_);
        QCOMPARE(w.captions(), QStringList{clip_});
        // probed still returns true without a prober, and the row stays "OK" with an empty length
        // instead of failing.
        QVERIFY(w.probed());
        QCOMPARE(w.row(0).LengthText, QString());
        QCOMPARE(w.row(0).StatusText, QStringLiteral("OK"));
    }
};

QTEST_MAIN(TestProbingUi)
#include "tst_probing_ui.moc"
