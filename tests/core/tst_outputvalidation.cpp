// A change typed into the "Output" grid becomes the task's output name and clip range.
#include "core/tasks/outputvalidation.h"
#include "core/tasks/tasklistmodel.h"

#include <QTest>

namespace {

// A task as adding leaves it, with the clip range given as texts.
ltvItemData Record(const QString& length, const QString& clipStart, const QString& clipEnd) {
    // Each call builds a new single-task model, so records never share state.
    TaskListModel model;
    model.appendTask("/v/clip.avi");
    // Sub-item order: 0 length, 3 new name, 4 extension, 7 clip length, 8 clip start, 9 clip end.
    // The clip length starts equal to the task length.
    const QStringList texts = {length,       "320x240", "OK",   "clip",    ".avi",
                               "00:00:00.0", length,    length, clipStart, clipEnd};
    for (int k = 0; k < texts.size(); ++k)
        model.setSubItem(0, k, texts[k]);
    ltvItemData rec;
    // Reads row 0 back into the record that ValidateOutput is given.
    GetTaskData(model, 0, selAll, rec);
    return rec;
}

} // namespace

// ValidateOutput takes a stored record plus the typed name, start and end, and returns texts.
// StoreOutputEdit writes those texts into the model.
class TestOutputValidation : public QObject {
    Q_OBJECT
private slots:
    void clipRange_data();
    void clipRange();
    void fileName_data();
    void fileName();
    void unchangedGridRoundsLongLength();
    void unreadableLengthIsKept();
    void storeWritesOnlyOutputFields();
};

void TestOutputValidation::clipRange_data() {
    // clipStart is the stored start; startText and endText are what was typed. The last three
    // columns are the expected texts.
    QTest::addColumn<QString>("clipStart");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("endText");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("length");
    // A 60-second task; the clip start is 0 unless a row says otherwise, the clip end 60.
    QTest::newRow("start inside") << "00:00:00.0"
                                  << "00:00:10"
                                  << "00:01:00.00"
                                  << "00:00:10"
                                  << "00:01:00"
                                  << "00:00:50";
    // A start past the end is refused, and the start shown is the stored 0.
    QTest::newRow("start beyond end") << "00:00:00.0"
                                      << "00:02:00"
                                      << "00:01:00.00"
                                      << "00:00:00"
                                      << "00:01:00"
                                      << "00:01:00";
    // An end past the task's length is accepted, and the clip length follows it to 5 minutes.
    QTest::newRow("end beyond length") << "00:00:00.0"
                                       << "00:00:00.0"
                                       << "00:05:00"
                                       << "00:00:00"
                                       << "00:05:00"
                                       << "00:05:00";
    // A zero end, or one that is not a time, is refused and keeps the stored 60 seconds.
    QTest::newRow("end zero") << "00:00:00.0"
                              << "00:00:00.0"
                              << "00:00:00"
                              << "00:00:00"
                              << "00:01:00"
                              << "00:01:00";
    QTest::newRow("end not a time") << "00:00:00.0"
                                    << "00:00:00.0"
                                    << "abc"
                                    << "00:00:00"
                                    << "00:01:00"
                                    << "00:01:00";
    // A rejected start keeps the stored 10 seconds, so the length becomes 30 − 10 = 20.
    QTest::newRow("start not a time") << "00:00:10"
                                      << "ten"
                                      << "00:00:30"
                                      << "00:00:10"
                                      << "00:00:30"
                                      << "00:00:20";
    QTest::newRow("negative start") << "00:00:10"
                                    << "0:0:-5"
                                    << "00:01:00.00"
                                    << "00:00:10"
                                    << "00:01:00"
                                    << "00:00:50";
    // The start fails against the new end and keeps 10; the end then fails against that start.
    QTest::newRow("end before kept start") << "00:00:10"
                                           << "00:00:10"
                                           << "00:00:05"
                                           << "00:00:10"
                                           << "00:01:00"
                                           << "00:00:50";
    // Times are shown to one decimal: 1.25 → 1.2 and 30.75 → 30.8. The length 29.5 matches 30.75 −
    // 1.25, not 30.8 − 1.2, so it comes from the typed values before rounding.
    QTest::newRow("both move") << "00:00:00.0"
                               << "00:00:01.25"
                               << "00:00:30.75"
                               << "00:00:01.2"
                               << "00:00:30.8"
                               << "00:00:29.5";
}

void TestOutputValidation::clipRange() {
    QFETCH(QString, clipStart);
    QFETCH(QString, startText);
    QFETCH(QString, endText);
    // The task and its clip end are 60 seconds, and only the clip start varies by row.
    const ltvItemData rec = Record("00:01:00.00", clipStart, "00:01:00.00");
    // The name is typed unchanged, so only the range differs between rows.
    const OutputEdit edit = ValidateOutput(rec, "clip.avi", startText, endText);
    QTEST(edit.ClipStartText, "start");
    QTEST(edit.ClipEndText, "end");
    QTEST(edit.ClipLengthText, "length");
}

void TestOutputValidation::fileName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    // The extension is split at the last point and keeps that point.
    QTest::newRow("name and extension") << "clip.avi"
                                        << "clip"
                                        << ".avi";
    QTest::newRow("no extension") << "clip"
                                  << "clip"
                                  << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("two points") << "my.clip.mp4"
                                << "my.clip"
                                << ".mp4";
    // The expected name is "a" and the extension is empty: the "/clip" after the point is dropped
    // along with it.
    QTest::newRow("point before separator") << "a.b/clip"
                                            << "a"
                                            << "";
    // ":" and "\\" are letters of a name, not separators.
    QTest::newRow("colon in the name") << "Episode 1: Pilot.avi"
                                       << "Episode 1: Pilot"
                                       << ".avi";
    // A colon is not a separator, so everything from the point on is the extension.
    QTest::newRow("point before a colon") << "c.d:clip"
                                          << "c"
                                          << ".d:clip";
    QTest::newRow("backslash in the name") << "back\\slash.avi"
                                           << "back\\slash"
                                           << ".avi";
    // No point means the whole text is the name and the extension is empty.
    QTest::newRow("bracket") << "movie [1080p]"
                             << "movie [1080p]"
                             << "";
}

void TestOutputValidation::fileName() {
    QFETCH(QString, typed);
    // The range typed equals the stored one, so only the name and extension change.
    const OutputEdit edit = ValidateOutput(Record("00:01:00.00", "00:00:00.0", "00:01:00.00"), typed,
                                           "00:00:00.0", "00:01:00.00");
    QTEST(edit.NewFileName, "name");
    QTEST(edit.OutputExt, "ext");
}

void TestOutputValidation::unchangedGridRoundsLongLength() {
    // Only the name was edited; the grid still shows the stored clip texts.
    const ltvItemData rec = Record("00:01:23.45", "00:00:00.0", "00:01:23.45");
    // The grid shows the new name with the given extension.
    const OutputGridValues shown = OutputGridFor(rec, ".mp4");
    QCOMPARE(shown.NewFilename, QStringLiteral("clip.mp4"));
    // Feeding back the grid's own range still reformats it: 83.45 seconds is shown as 00:01:23.5,
    // and a zero start as 00:00:00.
    const OutputEdit edit = ValidateOutput(rec, "renamed.mp4", shown.StartTime, shown.EndTime);
    QCOMPARE(edit.ClipStartText, QStringLiteral("00:00:00"));
    QCOMPARE(edit.ClipEndText, QStringLiteral("00:01:23.5"));
    QCOMPARE(edit.ClipLengthText, QStringLiteral("00:01:23.5"));
}

void TestOutputValidation::unreadableLengthIsKept() {
    // A task whose length could not be read: a rejected end must not become a zero-length clip.
    const ltvItemData rec = Record("N/A", "00:00:00.0", "N/A");
    // The end "N/A" is not a time, but the stored end "N/A" is kept rather than replaced by a
    // zero.
    const OutputEdit edit = ValidateOutput(rec, "clip.avi", "00:00:00.0", "N/A");
    QCOMPARE(edit.ClipStartText, QStringLiteral("00:00:00"));
    QCOMPARE(edit.ClipEndText, QStringLiteral("N/A"));
    QCOMPARE(edit.ClipLengthText, QStringLiteral("N/A"));
}

void TestOutputValidation::storeWritesOnlyOutputFields() {
    TaskListModel model;
    model.appendTask("/v/clip.avi");
    // Distinct "old" texts let the check below see exactly which sub-items were written.
    for (int k = 0; k < TaskListModel::kSubItems; ++k)
        model.setSubItem(0, k, "old" + QString::number(k));
    // The brace order is name, extension, start, end, length. These land in sub-items 3, 4, 8, 9
    // and 7 respectively.
    StoreOutputEdit(model, 0, {"name", ".ext", "start", "end", "length"});
    // The caption, which holds the source path, is left as it was.
    QCOMPARE(model.caption(0), QStringLiteral("/v/clip.avi"));
    const QStringList expected = {"old0", "old1", "old2",   "name",  ".ext",
                                  "old5", "old6", "length", "start", "end"};
    for (int k = 0; k < TaskListModel::kSubItems; ++k)
        QCOMPARE(model.subItem(0, k), expected[k]);
}

// No application object is created; the model works without one in these tests.
QTEST_APPLESS_MAIN(TestOutputValidation)
#include "tst_outputvalidation.moc"
