// The task list of a real main window in a throw-away program folder whose encoder is the fake:
// adding through the dialogs, the pop-up menu, the keys, and the per-task output grid with its tip.
#include "core/probing/probeclient.h"
#include "gui/mainwindow/mainform.h"
#include "gui/widgets/valuelisteditor.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>

namespace {

// The fake prober reports ten seconds and 320x240 unless the file name holds "bad".
struct Window {
    // Declared first among the members, so it is built before the form that is given its path and
    // destroyed after it, because members are destroyed in reverse order.
    TestProgramDir dir{QStringLiteral(RW_FAKE_ENCODER), false, QStringLiteral(RW_FAKE_PROBER)};
    FakeDesktop desktop;
    // Held by pointer so the form can be built in the constructor body, once the folder and the
    // fake desktop exist, and destroyed before both.
    std::unique_ptr<TMainForm> form;

    Window() {
        // Starts with an empty file list, so every test begins with no rows. The fake desktop
        // answers the form's file and folder dialogs from the queues the tests fill.
        form = std::make_unique<TMainForm>(dir.path(), QStringList{}, &desktop);
        form->CreateDialogs();
        form->show();
        // Every new row takes this extension, which is why a clip named movie shows as "movie.mp4"
        // in the grid.
        form->ProfileExt = QStringLiteral(".mp4");
    }
    ~Window() { form->hide(); }

    QStringList captions() const {
        QStringList out;
        // Gives the rows in list order, so a comparison checks both which paths were added and
        // where they went.
        for (int r = 0; r < form->taskModel()->rowCount(); ++r)
            out << form->taskModel()->caption(r);
        return out;
    }
    ltvItemData row(int r) const {
        ltvItemData rec;
        // Fills a fresh record on each call, so a test always reads the row as it stands now.
        form->GetTaskData(r, selAll, rec);
        return rec;
    }
    // Reads a value by its label in the output grid; the tests expect an empty string whenever no
    // task is shown there.
    QString grid(const QString& key) const { return form->vleOutput->model()->valueOf(key); }
    void addFiles(const QStringList& paths) {
        for (const QString& p : paths)
            form->AddTaskFile(p);
        // AddTaskFile is called directly rather than through the dialog handler, so the buttons
        // are updated here before any test checks them.
        form->EnableListButtons();
        // A QVERIFY in a helper returns only from the helper; the failure is still recorded, and
        // the calling test carries on.
        QVERIFY(probed());
    }
    // Every row has its probe result.
    bool probed() const {
        // Spins the event loop for up to 10000 ms until the probe client has no requests left, and
        // returns false if time runs out.
        return QTest::qWaitFor([this] { return form->probeClient()->pendingCount() == 0; }, 10000);
    }
    void select(const QVector<int>& rows) {
        // Clears the old selection first, so the given rows become the whole selection; an empty
        // vector leaves nothing selected. The current index is left alone.
        QItemSelectionModel* sel = form->ltvTask->selectionModel();
        sel->clearSelection();
        // Rows makes each pick cover the whole row, not just column 0.
        for (int r : rows)
            sel->select(form->taskModel()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Needs all five buttons on. Together with the next check, a mixed state fails both.
    bool listButtonsEnabled() const {
        return form->tbtnUp->isEnabled() && form->tbtnDown->isEnabled() && form->tbtnRemove->isEnabled() &&
               form->tbtnClear->isEnabled() && form->tbtnStart->isEnabled();
    }
    bool listButtonsDisabled() const {
        return !form->tbtnUp->isEnabled() && !form->tbtnDown->isEnabled() && !form->tbtnRemove->isEnabled() &&
               !form->tbtnClear->isEnabled() && !form->tbtnStart->isEnabled();
    }
    // A press on the output grid's value cell of its first row, as the user makes it.
    void pressGrid() {
        ValueListEditor* g = form->vleOutput;
        // Column 1 is the value column. The click goes to the viewport because item views receive
        // their mouse events there.
        const QRect cell = g->visualRect(g->model()->index(0, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Finds the balloons by object name among the form's children, so the count shows whether a
    // press made a second one.
    QList<QWidget*> tips() const { return form->findChildren<QWidget*>(QStringLiteral("tipWindow")); }
};

// Creates an empty file at the path and ignores whether the open succeeded. Only the name matters
// to the folder scan.
QString Touch(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

} // namespace

class TestTaskListUi : public QObject {
    Q_OBJECT

private slots:
    void dialogAddsSecondToLastThenFirst() {
        Window w;
        // Three files are chosen at once; the expected order B, C, A puts the first one chosen
        // last.
        w.desktop.openAnswers.enqueue({"/v/A.avi", "/v/B.avi", "/v/C.avi"});
        w.form->tbtnAddFileClick();

        QCOMPARE(w.desktop.openFilters, QStringList{w.form->OpenDialogFilterText});
        QCOMPARE(w.captions(), (QStringList{"/v/B.avi", "/v/C.avi", "/v/A.avi"}));
        // Nothing is selected, so nothing is shown in the grid and its name stays empty.
        QVERIFY(w.form->selectedRows().isEmpty()); // several rows: no selection made
        QVERIFY(w.listButtonsEnabled());
        QCOMPARE(w.grid("New Filename"), QString());
    }

    void oneFileThroughDialogIsShownInGrid() {
        Window w;
        w.desktop.openAnswers.enqueue({"/v/movie.mpeg"});
        w.form->tbtnAddFileClick();

        QCOMPARE(w.form->selectedRows(), QVector<int>{0});
        QVERIFY(w.probed());
        const ltvItemData rec = w.row(0);
        QCOMPARE(rec.StatusText, QStringLiteral("OK"));
        QCOMPARE(rec.LengthText, QStringLiteral("00:00:10.00"));
        // The size text has a leading space, and the start time is given with one fraction digit
        // but the end time with two.
        QCOMPARE(rec.SizeText, QStringLiteral(" 320x240"));
        QCOMPARE(rec.NewFileName, QStringLiteral("movie"));
        QCOMPARE(rec.OutputExt, QStringLiteral(".mp4"));
        QCOMPARE(rec.ClipStartText, QStringLiteral("00:00:00.0"));
        QCOMPARE(rec.ClipEndText, QStringLiteral("00:00:10.00"));
        QCOMPARE(w.grid("New Filename"), QStringLiteral("movie.mp4"));
        QCOMPARE(w.grid("Start Time"), QStringLiteral("00:00:00.0"));
        QCOMPARE(w.grid("End Time"), QStringLiteral("00:00:10.00"));
        QVERIFY(w.form->vleOutput->editingEnabled());

        // A second file leaves the selection and the grid alone; a known path is not added again,
        // the same path in other letters is.
        w.desktop.openAnswers.enqueue({"/v/other.avi", "/v/movie.mpeg", "/v/MOVIE.mpeg"});
        // The answers are other, movie and MOVIE. The exact duplicate movie is dropped and MOVIE
        // is kept, so the path comparison is case-sensitive. The two new rows follow the existing
        // one, with the first one chosen placed last.
        w.form->tbtnAddFileClick();
        QCOMPARE(w.captions(), (QStringList{"/v/movie.mpeg", "/v/MOVIE.mpeg", "/v/other.avi"}));
        QCOMPARE(w.form->selectedRows(), QVector<int>{0});
    }

    void folderAddsDirectMatchesSortedWithFreshProbes() {
        Window w;
        QTemporaryDir src;
        const QString d = src.path() + '/';
        // A subfolder holds a clip that must not be added, since only direct matches count.
        QDir().mkpath(d + "sub");
        // The upper-case c.MP4 is matched, while the hidden file, the text file and the nested
        // clip are left out.
        for (const char* name : {"c.MP4", "A.avi", "bad.avi", ".hidden.avi", "notes.txt", "sub/d.avi"})
            Touch(d + name);

        // No answer is queued, so the folder dialog returns nothing, as if cancelled.
        w.form->tbtnAddDirClick(); // cancelled: nothing, buttons stay off
        QCOMPARE(w.form->taskModel()->rowCount(), 0);
        QVERIFY(w.listButtonsDisabled());

        w.desktop.folderAnswers.enqueue(src.path());
        w.form->tbtnAddDirClick();
        QCOMPARE(w.desktop.folderTitles.last(), QStringLiteral("Add a directory to the Task List"));
        // The three matches come back sorted by name, not in the order the files were created.
        QCOMPARE(w.captions(), (QStringList{d + "A.avi", d + "bad.avi", d + "c.MP4"}));
        QVERIFY(w.listButtonsEnabled());
        QVERIFY(w.probed());
        // The failed probe of bad.avi does not inherit A.avi's length and size.
        QCOMPARE(w.row(0).LengthText, QStringLiteral("00:00:10.00"));
        QCOMPARE(w.row(1).LengthText, QString());
        QCOMPARE(w.row(1).SizeText, QString());
        QCOMPARE(w.row(2).LengthText, QStringLiteral("00:00:10.00"));
    }

    void popupEnabledStates_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QVector<int>>("selected");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("clear");
        // Open and Remove need a selected row; Clear and Remove Completed need only some rows; the
        // two Add actions are always on.
        QTest::newRow("empty list") << 0 << QVector<int>{} << false << false << false;
        QTest::newRow("rows, none selected") << 2 << QVector<int>{} << false << false << true;
        QTest::newRow("one selected") << 2 << QVector<int>{1} << true << true << true;
    }
    void popupEnabledStates() {
        QFETCH(int, rows);
        QFETCH(QVector<int>, selected);
        QFETCH(bool, open);
        QFETCH(bool, remove);
        QFETCH(bool, clear);
        Window w;
        // The files are added without waiting for probes, since the menu state depends only on the
        // rows and the selection.
        for (int r = 0; r < rows; ++r)
            w.form->AddTaskFile(QStringLiteral("/v/%1.avi").arg(r));
        w.select(selected);
        // Earlier states must not leak into the next opening.
        for (QAction* a : {w.form->Open1, w.form->AddFiles1, w.form->AddDirectorys1, w.form->Remove1,
                           w.form->Clear1, w.form->RemoveCompleted1})
            a->setEnabled(!a->isEnabled());
        // Each action was flipped from its starting state just before this call, so a right answer
        // must come from the pop-up handler itself, not from what the form set up.
        w.form->ppmTaskPopup();

        QCOMPARE(w.form->Open1->isEnabled(), open);
        QCOMPARE(w.form->Remove1->isEnabled(), remove);
        QCOMPARE(w.form->Clear1->isEnabled(), clear);
        QCOMPARE(w.form->RemoveCompleted1->isEnabled(), clear);
        QVERIFY(w.form->AddFiles1->isEnabled());
        QVERIFY(w.form->AddDirectorys1->isEnabled());
    }

    void deleteRemovesSelectedAndBackspaceClears() {
        Window w;
        w.addFiles({"/v/0.avi", "/v/1.avi", "/v/2.avi", "/v/3.avi", "/v/4.avi"});
        w.select({1});
        // Shows row 1 in the grid first, so the test can see the grid being emptied when that row
        // is deleted.
        w.form->ltvTaskClick();
        QCOMPARE(w.grid("New Filename"), QStringLiteral("1.mp4"));
        w.select({1, 3});
        w.form->ltvTask->setFocus();

        // With rows 1 and 3 selected, Delete leaves rows 0, 2 and 4, clears the selection and
        // empties the grid.
        QTest::keyClick(w.form->ltvTask, Qt::Key_Delete);
        QCOMPARE(w.captions(), (QStringList{"/v/0.avi", "/v/2.avi", "/v/4.avi"}));
        QVERIFY(w.form->selectedRows().isEmpty());
        QCOMPARE(w.grid("New Filename"), QString());
        QCOMPARE(w.grid("Start Time"), QString());
        QCOMPARE(w.grid("End Time"), QString());
        QVERIFY(w.listButtonsEnabled());

        // Backspace removes every row, selected or not, and the buttons turn off once the list is
        // empty.
        QTest::keyClick(w.form->ltvTask, Qt::Key_Backspace);
        QCOMPARE(w.form->taskModel()->rowCount(), 0);
        QVERIFY(w.listButtonsDisabled());
        QVERIFY(w.desktop.messages.isEmpty()); // nothing asked
    }

    void moveKeepsSelectionOnMovedRows() {
        Window w;
        w.addFiles({"/v/A.avi", "/v/B.avi", "/v/C.avi"});
        w.select({1, 2});
        // Rows 1 and 2 move up together past A, and the selection moves with them to rows 0 and 1.
        w.form->tbtnUpClick();
        QCOMPARE(w.captions(), (QStringList{"/v/B.avi", "/v/C.avi", "/v/A.avi"}));
        QCOMPARE(w.form->selectedRows(), (QVector<int>{0, 1}));
        w.form->tbtnDownClick();
        QCOMPARE(w.captions(), (QStringList{"/v/A.avi", "/v/B.avi", "/v/C.avi"}));
        QCOMPARE(w.form->selectedRows(), (QVector<int>{1, 2}));
    }

    void gridFollowsTheFirstSelectedRowWhateverMovedIt() {
        Window w;
        w.addFiles({"/v/A.avi", "/v/B.avi", "/v/C.avi"});
        w.select({0});
        // Sets the current index without changing the selection, so the Down key starts from row
        // 0.
        w.form->ltvTask->selectionModel()->setCurrentIndex(w.form->taskModel()->index(0, 0),
                                                           QItemSelectionModel::NoUpdate);
        w.form->ltvTaskClick();
        QCOMPARE(w.grid("New Filename"), QStringLiteral("A.mp4"));

        // The keys move the selection without a click; an edit must still reach the task shown.
        w.form->ltvTask->setFocus();
        // Only the key moves the selection here, with no call to ltvTaskClick, and the grid still
        // switches to B.
        QTest::keyClick(w.form->ltvTask, Qt::Key_Down);
        QCOMPARE(w.form->selectedRows(), QVector<int>{1});
        QCOMPARE(w.grid("New Filename"), QStringLiteral("B.mp4"));
        // An unreadable end time changes no name: B keeps its own, and A, shown before the move,
        // is not touched.
        w.form->vleOutput->model()->setValueOf("End Time", "abc");
        w.form->vleOutputValidate();
        QCOMPARE(w.row(1).NewFileName, QStringLiteral("B"));
        QCOMPARE(w.row(0).NewFileName, QStringLiteral("A"));

        // A move keeps the same task first, so the grid keeps what was typed.
        w.form->tbtnUpClick();
        QCOMPARE(w.captions(), (QStringList{"/v/B.avi", "/v/A.avi", "/v/C.avi"}));
        QCOMPARE(w.grid("End Time"), QStringLiteral("abc"));

        // Nothing selected any more: nothing shown, so a press brings the tip.
        w.form->ltvTask->selectionModel()->clearSelection();
        // Clearing the selection alone empties the grid, with no click.
        QCOMPARE(w.grid("New Filename"), QString());
        QCOMPARE(w.grid("End Time"), QString());
    }

    void tipBlocksEditingWhileNoTaskIsShown_data() {
        QTest::addColumn<QString>("how");
        // Four ways to end up with an empty grid: a fresh window, removing the shown row, clearing
        // the list, or emptying the name in the grid.
        QTest::newRow("at start") << "start";
        QTest::newRow("after Remove") << "remove";
        QTest::newRow("after Clear") << "clear";
        QTest::newRow("name cleared by hand") << "by hand";
    }
    void tipBlocksEditingWhileNoTaskIsShown() {
        QFETCH(QString, how);
        Window w;
        // The grid is pressed at real on-screen positions, so the window must be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        if (how != "start") {
            w.addFiles({"/v/A.avi", "/v/B.avi"});
            w.select({0});
            w.form->ltvTaskClick();
            QVERIFY(!w.grid("New Filename").isEmpty());
            if (how == "remove")
                w.form->tbtnRemoveClick();
            else if (how == "clear")
                w.form->tbtnClearClick();
            else
                w.form->vleOutput->model()->setData(w.form->vleOutput->model()->index(0, 1), QString());
        }

        w.pressGrid();
        QCOMPARE(w.tips().size(), 1);
        QWidget* tip = w.tips().first();
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->findChild<QLabel*>("tipTitle")->text(), QStringLiteral("Tip:"));
        QCOMPARE(tip->findChild<QLabel*>("tipText")->text(),
                 QStringLiteral("Please select a file in Task List."));
        QVERIFY(!w.form->vleOutput->editingEnabled());
        // A double-click on the second row's value must not open an editor while the tip is
        // blocking edits.
        QTest::mouseDClick(w.form->vleOutput->viewport(), Qt::LeftButton, {},
                           w.form->vleOutput->visualRect(w.form->vleOutput->model()->index(1, 1)).center());
        QVERIFY(!w.form->vleOutput->activeEditor());

        // Pressing again reuses the one balloon.
        const int windows = QApplication::topLevelWidgets().size();
        w.pressGrid();
        w.pressGrid();
        QCOMPARE(w.tips().size(), 1);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);

        // Showing a task makes the grid editable again.
        if (how != "start" && w.form->taskModel()->rowCount() > 0) {
            // Runs for "remove" and "by hand", where rows remain; "clear" leaves none to select.
            w.select({0});
            w.form->ltvTaskClick();
            QVERIFY(w.form->vleOutput->editingEnabled());
        }
    }

    void newFilenameKeepsColonsBackslashesAndBrackets() {
        Window w;
        w.desktop.openAnswers.enqueue({"/v/Episode 1: Pilot.avi"});
        w.form->tbtnAddFileClick();
        // The colon is kept in the name; only the extension is removed.
        QCOMPARE(w.row(0).NewFileName, QStringLiteral("Episode 1: Pilot"));
        QCOMPARE(w.grid("New Filename"), QStringLiteral("Episode 1: Pilot.mp4"));
        w.desktop.openAnswers.enqueue({"/v/back\\slash.avi"});
        w.form->tbtnAddFileClick();
        QCOMPARE(w.row(1).NewFileName, QStringLiteral("back\\slash"));

        // The output grid's values stay in the task list, so its editor takes "[" (the profile
        // grids, written into INI files, do not).
        w.select({0});
        // Shows row 0 in the grid so the edit below goes to its task.
        w.form->ltvTaskClick();
        ValueListEditor* g = w.form->vleOutput;
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, 1));
        g->edit(g->currentIndex());
        auto* edit = qobject_cast<QLineEdit*>(g->activeEditor());
        QVERIFY(edit);
        // Selects the current "Episode 1: Pilot.mp4" so the typed text replaces it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("movie [1080p]"));
        QCOMPARE(edit->text(), QStringLiteral("movie [1080p]"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Return commits the edit; the compare is retried until the new name reaches the task or
        // the timeout passes.
        QTRY_COMPARE(w.row(0).NewFileName, QStringLiteral("movie [1080p]"));
        // The video profile grid refuses a "[" that the output grid accepts.
        QVERIFY(!w.form->vleVideo->model()->accepts(QStringLiteral("a[b")));
    }

    void firstSelectedRowIsEdited() {
        Window w;
        w.addFiles({"/v/A.avi", "/v/B.avi", "/v/C.avi"});
        w.select({1, 2});
        // With rows 1 and 2 selected, the grid shows and edits row 1, the first one.
        w.form->ltvTaskClick();
        QCOMPARE(w.grid("New Filename"), QStringLiteral("B.mp4"));

        ValueListModel* grid = w.form->vleOutput->model();
        // The typed name is split in two: "renamed" becomes the name and ".avi" replaces the
        // ".mp4" extension.
        grid->setValueOf("New Filename", "renamed.avi");
        grid->setValueOf("Start Time", "00:00:02");
        // An unreadable end time falls back to the clip's full ten seconds, so the clip length is
        // 10 - 2 = 8 seconds.
        grid->setValueOf("End Time", "abc");
        w.form->vleOutputValidate();

        const ltvItemData b = w.row(1);
        QCOMPARE(b.NewFileName, QStringLiteral("renamed"));
        QCOMPARE(b.OutputExt, QStringLiteral(".avi"));
        QCOMPARE(b.ClipStartText, QStringLiteral("00:00:02"));
        QCOMPARE(b.ClipEndText, QStringLiteral("00:00:10"));
        QCOMPARE(b.ClipLengthText, QStringLiteral("00:00:08"));
        // Row 2, also selected, keeps its own name and start time.
        QCOMPARE(w.row(2).NewFileName, QStringLiteral("C"));
        QCOMPARE(w.row(2).ClipStartText, QStringLiteral("00:00:00.0"));
        QCOMPARE(grid->valueOf("End Time"), QStringLiteral("abc")); // the grid keeps what was typed
    }
};

// The tests build widgets, so the runner needs a full QApplication.
QTEST_MAIN(TestTaskListUi)
#include "tst_tasklist_ui.moc"
