// Elapsed and remaining time of a run, ticked once a second.

#include "core/run/runtiming.h"

#include <QtTest>

// Qt Test pairs each slot ending in _data with the slot of the same name, which runs once per row
// it adds and reads the row's columns with QFETCH.
class TestRunTiming : public QObject {
    Q_OBJECT
private slots:
    void afterTicks_data();
    void afterTicks();
    void estimateKeptWhileNoProgress();
    void steadyOnlyAfterEnoughWork_data();
    void steadyOnlyAfterEnoughWork();
};

void TestRunTiming::afterTicks_data() {
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("totalPercent");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<qint64>("remaining");

    QTest::newRow("first tick, no progress") << 1 << 0 << qint64(1) << qint64(0);
    // Remaining is elapsed over the done fraction minus elapsed: 90 / 0.3 - 90 = 210.
    QTest::newRow("90 ticks at 30%") << 90 << 30 << qint64(90) << qint64(210);
    // At 100 % the estimate is 10 / 1 - 10 = 0.
    QTest::newRow("10 ticks at 100%") << 10 << 100 << qint64(10) << qint64(0);
}

void TestRunTiming::afterTicks() {
    QFETCH(int, ticks);
    QFETCH(int, totalPercent);
    QFETCH(qint64, elapsed);
    QFETCH(qint64, remaining);

    RunTiming timing;
    // Each tick adds one second, so elapsed equals the number of ticks.
    for (int i = 0; i < ticks; ++i)
        timing.tick(totalPercent);
    QCOMPARE(timing.elapsed(), elapsed);
    QCOMPARE(timing.remaining(), remaining);
}

void TestRunTiming::estimateKeptWhileNoProgress() {
    RunTiming timing;
    timing.tick(50); // 1 / 0.5 - 1
    QCOMPARE(timing.remaining(), qint64(1));
    // Ticks at 0 % still advance elapsed but leave the earlier estimate of 1 in place.
    timing.tick(0);
    timing.tick(0);
    QCOMPARE(timing.elapsed(), qint64(3));
    QCOMPARE(timing.remaining(), qint64(1));

    // Reset clears elapsed and the estimate, and a later tick at 0 % does not bring the old
    // estimate back.
    timing.reset();
    QCOMPARE(timing.elapsed(), qint64(0));
    QCOMPARE(timing.remaining(), qint64(0));
    timing.tick(0);
    QCOMPARE(timing.remaining(), qint64(0));
}

// The estimate counts as steady once the run did 5 % of its work or encoded 10 seconds with some
// progress, and stays so; progress that fell back to 0 does not make it steady.
void TestRunTiming::steadyOnlyAfterEnoughWork_data() {
    QTest::addColumn<QList<int>>("percents"); // the total progress at each tick
    QTest::addColumn<bool>("steady");

    QTest::newRow("first seconds at 1-4 %") << QList<int>{1, 2, 3, 4} << false;
    QTest::newRow("5 % at once") << QList<int>{5} << true;
    QTest::newRow("9 s at 1 %") << QList<int>(9, 1) << false;
    QTest::newRow("10 s at 1 %") << QList<int>(10, 1) << true;
    QTest::newRow("10 s without progress") << QList<int>(10, 0) << false;
    // The 10 seconds count from the first tick, not from the first progress: nine ticks at 0 % and
    // one at 1 % make 10 seconds with some progress.
    QTest::newRow("9 s without, then 1 %") << (QList<int>(9, 0) << 1) << true;
    // 6 % passes the 5 % mark at once, and the two later ticks at 0 % do not undo it.
    QTest::newRow("kept once steady") << QList<int>{6, 0, 0} << true;
}

void TestRunTiming::steadyOnlyAfterEnoughWork() {
    QFETCH(QList<int>, percents);
    QFETCH(bool, steady);
    RunTiming timing;
    for (int percent : percents)
        timing.tick(percent);
    QCOMPARE(timing.hasEstimate(), steady);
    // Reset also drops the steady state.
    timing.reset();
    QVERIFY(!timing.hasEstimate());
}

QTEST_APPLESS_MAIN(TestRunTiming)
#include "tst_runtiming.moc"
