// Task rows: copying between rows and records, the model's signals, and moving and removing rows.
#include "core/tasks/taskediting.h"
#include "core/tasks/tasklistmodel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Row i gets caption name and sub-item k the text name + k, so any mix-up of places shows.
int AddRow(TaskListModel& model, const QString& name) {
    // Returns the index that appendTask gives the new row. Each sub-item is named after the row
    // and its place, e.g. row "B" holds "B0", "B1" and so on, so a text found under the wrong row
    // or sub-item shows at once.
    const int row = model.appendTask(name);
    for (int k = 0; k < TaskListModel::kSubItems; ++k)
        model.setSubItem(row, k, name + QString::number(k));
    return row;
}

// The model is a child of parent, and the stack owner in each test deletes it. The attached
// QAbstractItemModelTester is a child of the model, checks every later change against the
// item-model rules and reports breaches as QtTest failures.
TaskListModel* Rows(const QString& names, QObject* parent) {
    auto* model = new TaskListModel(parent);
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    for (QChar c : names)
        AddRow(*model, c);
    return model;
}

// With one-letter captions the result reads like the names given to Rows, e.g. "ABC", so row order
// can be compared as one string.
QString Captions(const TaskListModel& model) {
    QString s;
    for (int i = 0; i < model.rowCount(); ++i)
        s += model.caption(i);
    return s;
}

// Every field of a record as text, in record order: eleven texts, then the six seconds.
QStringList Fields(const ltvItemData& r) {
    // Index 0 is the caption and indexes 1 to 10 follow sub-items 0 to 9.
    // getSingleSelectorTouchesOneField relies on this order when it maps a selector s to index s +
    // 1.
    QStringList f = {r.InputFile,      r.LengthText,    r.SizeText,      r.StatusText,
                     r.NewFileName,    r.OutputExt,     r.StartTimeText, r.EndTimeText,
                     r.ClipLengthText, r.ClipStartText, r.ClipEndText};
    // The seconds are appended as text so the whole record compares as one list. An unreadable
    // time shows here as "-1".
    for (double s : {r.LengthSec, r.StartSec, r.EndSec, r.ClipLengthSec, r.ClipStartSec, r.ClipEndSec})
        f.append(QString::number(s));
    return f;
}

// Only 'x' marks a selected row, and any other character counts as unselected: "x.." gives {true,
// false, false}.
QVector<bool> Flags(const QString& marks) {
    QVector<bool> v;
    for (QChar c : marks)
        v.append(c == u'x');
    return v;
}

// Turns flags back into marks, the inverse of Flags, so expected selections can be written as
// strings.
QString Marks(const QVector<bool>& v) {
    QString s;
    for (bool b : v)
        s += b ? u'x' : u'.';
    return s;
}

} // namespace

class TestTaskList : public QObject {
    Q_OBJECT
private slots:
    void visibleColumns();
    void getAllReadsEveryField();
    void getSingleSelectorTouchesOneField_data();
    void getSingleSelectorTouchesOneField();
    void setStatusChangesOnlyStatus();
    void setAllWritesEveryText();
    void unknownSelectorDoesNothing();
    void move_data();
    void move();
    void removeSelected();
    void removeUpdatesSelectionModel();
    void removeCompletedKeepsOthersAndTheirSelection();
    void everySubItemChangeIsSignalled();
};

// Only four columns are visible: the caption, then sub-items 0, 1 and 2. That is why the shown
// texts are "A", "A0", "A1" and "A2".
void TestTaskList::visibleColumns() {
    QObject owner;
    TaskListModel& model = *Rows("A", &owner);
    model.setStatusToolTip(0, "console tail");
    QCOMPARE(model.columnCount(), 4);
    const QStringList titles = {"Input File", "Length", "Size", "Status"};
    const QStringList shown = {"A", "A0", "A1", "A2"};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), titles[c]);
        QCOMPARE(model.data(model.index(0, c)).toString(), shown[c]);
    }
    QCOMPARE(model.data(model.index(0, 3), Qt::ToolTipRole).toString(), QStringLiteral("console tail"));
    // A column without a tool tip returns an invalid QVariant, not an empty string.
    QVERIFY(!model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
}

void TestTaskList::getAllReadsEveryField() {
    TaskListModel model;
    model.appendTask("/v/a.avi");
    const QStringList texts = {"00:01:00.00", "320x240",     "OK",       "a",          ".mp4",
                               "00:00:00.0",  "00:01:00.00", "00:00:50", "not a time", "00:01:00"};
    for (int k = 0; k < texts.size(); ++k)
        model.setSubItem(0, k, texts[k]);

    ltvItemData rec;
    GetTaskData(model, 0, selAll, rec);
    QCOMPARE(rec.InputFile, QStringLiteral("/v/a.avi"));
    QCOMPARE(Fields(rec).mid(1, 10), texts);
    // The seconds come from the texts: "00:01:00.00" gives 60 and "00:00:50" gives 50. The
    // unreadable "not a time" gives -1, and "320x240" and "OK" get no seconds field at all.
    QCOMPARE(rec.LengthSec, 60.0);
    QCOMPARE(rec.StartSec, 0.0);
    QCOMPARE(rec.EndSec, 60.0);
    QCOMPARE(rec.ClipLengthSec, 50.0);
    QCOMPARE(rec.ClipStartSec, -1.0);
    QCOMPARE(rec.ClipEndSec, 60.0);
}

void TestTaskList::getSingleSelectorTouchesOneField_data() {
    QTest::addColumn<int>("selector");
    // Selector -1 stands for the caption and 0 to kSubItems - 1 for the sub-items, so every single
    // field is tried once.
    for (int s = -1; s < TaskListModel::kSubItems; ++s)
        QTest::addRow("selector %d", s) << s;
}

// before and after differ in every text. rec starts as before, so the one read below must replace
// exactly the chosen field and its seconds, and leave every other field as it was.
void TestTaskList::getSingleSelectorTouchesOneField() {
    QFETCH(int, selector);
    TaskListModel model;
    model.appendTask("/v/new.avi");
    for (int k = 0; k < TaskListModel::kSubItems; ++k)
        model.setSubItem(0, k, "0:0:" + QString::number(k + 1));
    ltvItemData before;
    GetTaskData(model, 0, selAll, before);

    model.setCaption(0, "/v/changed.avi");
    for (int k = 0; k < TaskListModel::kSubItems; ++k)
        model.setSubItem(0, k, "0:1:" + QString::number(k + 1));
    ltvItemData after;
    GetTaskData(model, 0, selAll, after);

    ltvItemData rec = before;
    GetTaskData(model, 0, selector, rec);
    // Field 0 is the caption, fields 1..10 the sub-items, then the six seconds of sub-items 0, 5..9.
    const QStringList was = Fields(before);
    const QStringList now = Fields(after);
    QStringList expected = was;
    expected[selector + 1] = now[selector + 1];
    // Maps a selector to its seconds field, if it has one. Selector 0 goes to 11 (LengthSec), and
    // selectors 5 to 9 go to 12 to 16, e.g. 7 goes to 14 (ClipLengthSec). Any other selector gives
    // -1, meaning no seconds.
    const int secondsField = selector == 0 ? 11 : selector >= 5 ? 12 + selector - 5 : -1;
    if (secondsField > 0)
        expected[secondsField] = now[secondsField];
    QCOMPARE(Fields(rec), expected);
}

void TestTaskList::setStatusChangesOnlyStatus() {
    QObject owner;
    TaskListModel& model = *Rows("AB", &owner);
    // The spy is created after the rows exist, so it records only what SetTaskData emits.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ltvItemData rec;
    GetTaskData(model, 1, selAll, rec);
    rec.InputFile = "other";
    rec.LengthText = "other";
    rec.StatusText = kStatusComplete;
    rec.ClipEndText = "other";
    // Selector 2 writes only the status. The caption, Length and ClipEnd values changed in rec
    // must not reach the row.
    SetTaskData(model, 1, 2, rec);

    QCOMPARE(model.subItem(1, 2), kStatusComplete);
    QCOMPARE(model.caption(1), QStringLiteral("B"));
    for (int k : {0, 1, 3, 4, 5, 6, 7, 8, 9})
        QCOMPARE(model.subItem(1, k), "B" + QString::number(k));
    QCOMPARE(model.subItem(0, 2), QStringLiteral("A2"));
    // The view repaints exactly the "Status" cell of that row.
    QCOMPARE(changed.size(), 1);
    // Sub-item 2 is shown in column 3, because column 0 holds the caption.
    QCOMPARE(changed[0][0].toModelIndex(), model.index(1, 3));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(1, 3));
}

void TestTaskList::setAllWritesEveryText() {
    QObject owner;
    TaskListModel& model = *Rows("AB", &owner);
    ltvItemData rec;
    GetTaskData(model, 0, selAll, rec);
    SetTaskData(model, 1, selAll, rec);
    QCOMPARE(model.caption(1), QStringLiteral("A"));
    for (int k = 0; k < TaskListModel::kSubItems; ++k)
        QCOMPARE(model.subItem(1, k), "A" + QString::number(k));
}

void TestTaskList::unknownSelectorDoesNothing() {
    QObject owner;
    TaskListModel& model = *Rows("A", &owner);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ltvItemData rec;
    rec.InputFile = "x";
    rec.LengthText = "x";
    rec.ClipEndText = "x";
    // -3, 10 and 42 lie outside -1 to 9. Set must change and signal nothing. Get must leave rec
    // alone, or the "x" texts would be replaced by "A", "A0" or "A9".
    for (int selector : {-3, 10, 42}) {
        SetTaskData(model, 0, selector, rec);
        GetTaskData(model, 0, selector, rec);
    }
    QCOMPARE(changed.size(), 0);
    QCOMPARE(rec.InputFile, QStringLiteral("x"));
    QCOMPARE(rec.LengthText, QStringLiteral("x"));
    QCOMPARE(rec.ClipEndText, QStringLiteral("x"));
}

void TestTaskList::move_data() {
    // Rows as captions, selection as marks: "x" selected, "." not.
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("rowsAfter");
    QTest::addColumn<QString>("selectionAfter");
    QTest::newRow("up: block of two") << true << "ABC"
                                      << ".xx"
                                      << "BCA"
                                      << "xx.";
    QTest::newRow("up: first row stays") << true << "ABC"
                                         << "x.."
                                         << "ABC"
                                         << "x..";
    QTest::newRow("up: first two") << true << "ABC"
                                   << "xx."
                                   << "BAC"
                                   << "x..";
    // The expected results follow one rule, applied top-down: each selected row below the top
    // swaps with the row above, and its mark moves up and clears its old place. For "xxx", A
    // cannot move. B swaps up, giving "BAC" with "x.x". Then A and C swap, giving "BCA" with
    // "xx.".
    QTest::newRow("up: all") << true << "ABC"
                             << "xxx"
                             << "BCA"
                             << "xx.";
    QTest::newRow("up: apart") << true << "ABCDE"
                               << ".x.x."
                               << "BADCE"
                               << "x.x..";
    QTest::newRow("up: none") << true << "ABC"
                              << "..."
                              << "ABC"
                              << "...";
    QTest::newRow("down: block of two") << false << "ABCD"
                                        << ".xx."
                                        << "ADBC"
                                        << "..xx";
    QTest::newRow("down: last two") << false << "ABC"
                                    << ".xx"
                                    << "ACB"
                                    << "..x";
    QTest::newRow("down: last row stays") << false << "ABC"
                                          << "..x"
                                          << "ABC"
                                          << "..x";
    QTest::newRow("down: none") << false << "ABC"
                                << "..."
                                << "ABC"
                                << "...";
    // A selection that is shorter than the list counts the missing rows as not selected.
    QTest::newRow("down: short selection") << false << "ABC"
                                           << "x"
                                           << "BAC"
                                           << ".x.";
}

void TestTaskList::move() {
    QFETCH(bool, up);
    QFETCH(QString, rows);
    QFETCH(QString, selection);
    QFETCH(QString, rowsAfter);
    QFETCH(QString, selectionAfter);

    QObject owner;
    TaskListModel& model = *Rows(rows, &owner);
    // A status and its tool tip belong to the row and move with it.
    const int b = model.findCaption("B");
    model.setSubItem(b, 2, kStatusFailed);
    model.setStatusToolTip(b, "B failed");

    QVector<bool> selected = Flags(selection);
    // Both the model and selected are changed in place.
    up ? MoveUp(model, selected) : MoveDown(model, selected);

    QCOMPARE(Captions(model), rowsAfter);
    QCOMPARE(Marks(selected), selectionAfter);
    for (int i = 0; i < model.rowCount(); ++i) {
        const QString name = model.caption(i);
        // Sub-item 2 is skipped here because it was overwritten for B. It is checked on the next
        // line.
        for (int k : {0, 1, 3, 9})
            QCOMPARE(model.subItem(i, k), name + QString::number(k));
        QCOMPARE(model.subItem(i, 2), name == "B" ? kStatusFailed : name + "2");
        QCOMPARE(model.statusToolTip(i), name == "B" ? QStringLiteral("B failed") : QString());
    }
}

void TestTaskList::removeSelected() {
    QObject owner;
    TaskListModel& model = *Rows("ABCDE", &owner);
    QVector<bool> selected = Flags(".x.x.");
    RemoveSelected(model, selected);
    QCOMPARE(Captions(model), QStringLiteral("ACE"));
    QCOMPARE(Marks(selected), QStringLiteral("..."));
    // After removing B and D, row 1 is C. "C9" shows that the sub-items left with their rows, and
    // the selection shrinks to the three remaining rows, all unmarked.
    QCOMPARE(model.subItem(1, 9), QStringLiteral("C9"));

    selected = Flags("...");
    RemoveSelected(model, selected);
    QCOMPARE(Captions(model), QStringLiteral("ACE"));
    selected = Flags("xxx");
    RemoveSelected(model, selected);
    // Removing every row also leaves selected empty.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(selected.isEmpty());
}

void TestTaskList::removeUpdatesSelectionModel() {
    // The view's selection lives in a selection model that only the row signals keep right.
    QObject owner;
    TaskListModel& model = *Rows("ABCDE", &owner);
    QItemSelectionModel selection(&model);
    selection.select(model.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVector<bool> selected = Flags(".x.x.");
    RemoveSelected(model, selected);
    QCOMPARE(selection.selectedRows().size(), 1);
    // E was at row 4. B and D, both above it, are removed, so the selection model must report it
    // at row 2.
    QCOMPARE(selection.selectedRows().first().row(), 2);

    model.clearTasks();
    QVERIFY(selection.selectedRows().isEmpty());
    QCOMPARE(model.rowCount(), 0);
}

void TestTaskList::removeCompletedKeepsOthersAndTheirSelection() {
    QObject owner;
    TaskListModel& model = *Rows("ABCDE", &owner);
    for (int row : {0, 2, 4})
        model.setSubItem(row, 2, kStatusComplete);
    // Only rows 0, 2 and 4 carry the complete status. Row 1 must survive, since only that status
    // counts.
    model.setSubItem(1, 2, QStringLiteral("complete")); // another text, not the status
    QVector<bool> selected = Flags("xx.x.");
    RemoveCompleted(model, selected);
    QCOMPARE(Captions(model), QStringLiteral("BD"));
    // A was selected but is removed. B and D keep their marks, so the flags shrink to "xx".
    QCOMPARE(Marks(selected), QStringLiteral("xx"));
    QCOMPARE(model.subItem(1, 9), QStringLiteral("D9"));

    // No complete row is left, so a second call changes nothing.
    RemoveCompleted(model, selected);
    QCOMPARE(Captions(model), QStringLiteral("BD"));
}

void TestTaskList::everySubItemChangeIsSignalled() {
    // Texts without a column have no cell to report; they still announce the change.
    QObject owner;
    TaskListModel& model = *Rows("AB", &owner);
    QSignalSpy shown(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy hidden(&model, &TaskListModel::hiddenTextChanged);
    for (int k = 0; k < TaskListModel::kSubItems; ++k)
        model.setSubItem(1, k, QStringLiteral("x"));
    // Sub-items 0 to 2 have columns and raise dataChanged. Sub-items 3 to 9 raise
    // hiddenTextChanged instead, giving 3 + 7 calls.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(hidden.size(), 7);
    // Each hidden change carries the row and the sub-item, here row 1 with sub-items 3 to 9.
    QCOMPARE(hidden.first(), (QVariantList{1, 3}));
    QCOMPARE(hidden.last(), (QVariantList{1, 9}));
}

// This expands to a main() that creates no QApplication. These tests use neither widgets nor an
// event loop.
QTEST_APPLESS_MAIN(TestTaskList)
#include "tst_tasklist.moc"
