// Taking back list edits: every kind of edit as the window makes it (noted first, then done), rows
// and their whole data back in their places, later changes kept, and a long chain taken back in order.
#include "core/tasks/taskediting.h"
#include "core/tasks/tasklistmodel.h"
#include "core/tasks/taskundo.h"

#include <QTest>

namespace {

// A task whose every field names it, so a row that comes back with another row's data shows.
Task Named(const QString& name, TaskStatus status = TaskStatus::Ready) {
    Task t;
    t.rec.InputFile = name;
    for (int k = 0; k < kSubItemCount; ++k)
        t.rec.*SubItemField(k) = name + QString::number(k);
    t.setStatus(status);
    t.subfolder = name + QStringLiteral("/");
    t.streams = QStringLiteral("v:-:h264:") + name;
    t.statusTip = name + QStringLiteral(" tip");
    return t;
}

// One row of the list as a line: caption, ten sub-items, tool tip, subfolder and stream facts.
QString RowText(const TaskListModel& model, int row) {
    QStringList parts{model.caption(row)};
    for (int k = 0; k < kSubItemCount; ++k)
        parts << model.subItem(row, k);
    parts << model.statusToolTip(row) << model.subfolder(row) << model.streams(row);
    return parts.join(u'|');
}

QStringList Rows(const TaskListModel& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << RowText(model, row);
    return rows;
}

QString Captions(const TaskListModel& model) {
    QString s;
    for (int row = 0; row < model.rowCount(); ++row)
        s += model.caption(row);
    return s;
}

// "x" marks a selected row.
QVector<bool> Flags(const QString& marks) {
    QVector<bool> flags;
    for (QChar c : marks)
        flags << (c == u'x');
    return flags;
}

QVector<int> Selected(const QVector<bool>& flags) {
    QVector<int> rows;
    for (int row = 0; row < flags.size(); ++row) {
        if (flags[row])
            rows << row;
    }
    return rows;
}

// One edit as the window makes it: the undo notes the list, then the edit is done.
void Edit(TaskListModel& model, TaskListUndo& undo, const QString& kind, QVector<bool> selected) {
    if (kind == QLatin1String("remove")) {
        undo.noteRemoval(Selected(selected));
        RemoveSelected(model, selected);
    } else if (kind == QLatin1String("clear")) {
        undo.noteClear();
        model.clearTasks();
    } else if (kind == QLatin1String("remove completed")) {
        QVector<int> complete;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.status(row) == TaskStatus::Complete)
                complete << row;
        }
        undo.noteRemoval(complete);
        RemoveCompleted(model, selected);
    } else if (kind == QLatin1String("up")) {
        undo.noteReorder();
        MoveUp(model, selected);
    } else if (kind == QLatin1String("down")) {
        undo.noteReorder();
        MoveDown(model, selected);
    } else {
        QFAIL(qPrintable(kind));
    }
}

} // namespace

class TestTaskUndo : public QObject {
    Q_OBJECT
private slots:
    void undoEachEdit_data();
    void undoEachEdit();
    void manyEditsTakenBackInOrder();
    void nothingToUndo();
    void readdedRowComesBackOnce();
};

void TestTaskUndo::undoEachEdit_data() {
    QTest::addColumn<QString>("complete"); // "C" marks a complete row of "abcde"
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("edited"); // the captions after the edit
    QTest::addColumn<QVector<int>>("back");
    QTest::newRow("remove rows apart") << "....."
                                       << "remove"
                                       << ".x.x."
                                       << "ace" << QVector<int>{1, 3};
    QTest::newRow("remove first and last") << "....."
                                           << "remove"
                                           << "x...x"
                                           << "bcd" << QVector<int>{0, 4};
    QTest::newRow("clear") << "C...."
                           << "clear"
                           << "....."
                           << "" << QVector<int>{0, 1, 2, 3, 4};
    QTest::newRow("remove completed") << ".C.CC"
                                      << "remove completed"
                                      << "x...."
                                      << "ac" << QVector<int>{1, 3, 4};
    QTest::newRow("move up") << "....."
                             << "up"
                             << ".x.x."
                             << "badce" << QVector<int>{};
    QTest::newRow("move a block up") << "....."
                                     << "up"
                                     << "...xx"
                                     << "abdec" << QVector<int>{};
    QTest::newRow("move down") << "....."
                               << "down"
                               << "xx..."
                               << "cabde" << QVector<int>{};
}

// After the edit a run marks the first remaining row "Failed" and a file is added; taking the edit
// back keeps both.
void TestTaskUndo::undoEachEdit() {
    QFETCH(QString, complete);
    QFETCH(QString, kind);
    QFETCH(QString, selection);
    QFETCH(QString, edited);
    QFETCH(QVector<int>, back);
    TaskListModel model;
    for (int row = 0; row < 5; ++row)
        model.insertTask(row, Named(QString(QChar(u'a' + row)),
                                    complete[row] == u'C' ? TaskStatus::Complete : TaskStatus::Ready));
    QStringList expected = Rows(model);
    TaskListUndo undo(model);

    Edit(model, undo, kind, Flags(selection));
    QCOMPARE(Captions(model), edited);
    QVERIFY(undo.canUndo());
    QString changed;
    if (model.rowCount() > 0) {
        changed = model.caption(0);
        model.setStatus(0, TaskStatus::Failed);
        model.setStatusToolTip(0, QStringLiteral("later"));
    }
    model.insertTask(model.rowCount(), Named(QStringLiteral("z")));

    QCOMPARE(undo.undo(), back);
    for (QString& row : expected) {
        if (!changed.isEmpty() && row.startsWith(changed + u'|')) {
            QStringList parts = row.split(u'|');
            parts[1 + siStatus] = QStringLiteral("Failed");
            parts[1 + kSubItemCount] = QStringLiteral("later");
            row = parts.join(u'|');
        }
    }
    expected << RowText(model, 5);
    QCOMPARE(Rows(model), expected);
    QCOMPARE(Captions(model), QStringLiteral("abcdez"));
    QVERIFY(!undo.canUndo());
}

// A chain of mixed edits on a long list, each taken back in turn to the list as it was before it.
void TestTaskUndo::manyEditsTakenBackInOrder() {
    TaskListModel model;
    for (int row = 0; row < 30; ++row)
        model.insertTask(row, Named(QStringLiteral("t%1-").arg(row),
                                    row % 7 == 3 ? TaskStatus::Complete : TaskStatus::Ready));
    TaskListUndo undo(model);
    const QStringList kinds = {"up", "remove", "down", "up", "remove completed", "down", "remove", "up"};
    QList<QStringList> before;
    const int edits = 24;
    for (int i = 0; i < edits; ++i) {
        before << Rows(model);
        QVector<bool> selected(model.rowCount(), false);
        selected[(i * 7 + 3) % model.rowCount()] = true;
        selected[(i * 11 + 5) % model.rowCount()] = true;
        // A removal of the completed rows when none is left would note nothing: remove instead.
        const QString kind = kinds[i % kinds.size()] == QLatin1String("remove completed") && i > 8
                                 ? QStringLiteral("remove")
                                 : kinds[i % kinds.size()];
        Edit(model, undo, kind, selected);
        QVERIFY2(Rows(model) != before.last(), qPrintable(QStringLiteral("edit %1 changed nothing").arg(i)));
    }
    QCOMPARE(undo.depth(), edits);
    for (int i = edits - 1; i >= 0; --i) {
        undo.undo();
        QVERIFY2(Rows(model) == before[i], qPrintable(QStringLiteral("after taking back edit %1").arg(i)));
    }
    QVERIFY(!undo.canUndo());
}

void TestTaskUndo::nothingToUndo() {
    TaskListModel model;
    TaskListUndo undo(model);
    QVERIFY(!undo.canUndo());
    QCOMPARE(undo.undo(), QVector<int>{});
    QCOMPARE(model.rowCount(), 0);

    // Edits that cannot change the list are no steps: a removal with nothing selected, the clearing
    // of an empty list, a move in a list of one row.
    undo.noteClear();
    model.insertTask(0, Named(QStringLiteral("a")));
    undo.noteRemoval({});
    undo.noteReorder();
    QVERIFY(!undo.canUndo());
    QCOMPARE(undo.undo(), QVector<int>{});
    QCOMPARE(Captions(model), QStringLiteral("a"));

    // One real edit: taken back once, a second undo does nothing.
    undo.noteClear();
    model.clearTasks();
    QCOMPARE(undo.undo(), QVector<int>{0});
    QCOMPARE(undo.undo(), QVector<int>{});
    QCOMPARE(Captions(model), QStringLiteral("a"));
}

// A removed file that was added again meanwhile is one row after the undo, in its old place, as it
// is now.
void TestTaskUndo::readdedRowComesBackOnce() {
    TaskListModel model;
    for (int row = 0; row < 3; ++row)
        model.insertTask(row, Named(QString(QChar(u'a' + row))));
    TaskListUndo undo(model);
    Edit(model, undo, QStringLiteral("remove"), Flags(".x."));
    model.insertTask(model.rowCount(), Named(QStringLiteral("b"), TaskStatus::Complete));
    QCOMPARE(Captions(model), QStringLiteral("acb"));

    undo.undo();
    QCOMPARE(Captions(model), QStringLiteral("abc"));
    QCOMPARE(model.status(1), TaskStatus::Complete);
    QCOMPARE(model.findCaption(QStringLiteral("b")), 1);
}

QTEST_APPLESS_MAIN(TestTaskUndo)
#include "tst_taskundo.moc"
