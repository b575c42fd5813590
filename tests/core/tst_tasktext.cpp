// Time texts, file-name rules and the accepted input types.
#include "core/text/tasktext.h"

#include <QTest>

// Each _data function fills a table whose rows Qt Test runs, one by one, through the test slot of
// the same name.
class TestTaskText : public QObject {
    Q_OBJECT
private slots:
    void timeToSeconds_data();
    void timeToSeconds();
    void secondsToTime_data();
    void secondsToTime();
    void secondsToTimeReadsBack();
    void fileBaseName_data();
    void fileBaseName();
    void isSupported_data();
    void isSupported();
    void ensureBackslash_data();
    void ensureBackslash();
    void inputTypes();
};

void TestTaskText::timeToSeconds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");
    // Each part is scaled and summed, so "01:02:03.5" is 1*3600 + 2*60 + 3.5 = 3723.5; -1.0 in any
    // row below means the text is rejected.
    QTest::newRow("h:m:s.f") << "01:02:03.5" << 3723.5;
    QTest::newRow("single digits") << "1:2:3" << 3723.0;
    QTest::newRow("fixed start text") << "00:00:00.0" << 0.0;
    QTest::newRow("encoder two fraction digits") << "00:01:23.45" << 83.45;
    QTest::newRow("minutes above 59") << "00:90:00" << 5400.0;
    QTest::newRow("seconds above 59") << "0:0:75" << 75.0;
    QTest::newRow("point with no fraction digits") << "0:0:5." << 5.0;
    // Each part carries its own sign and parts are simply added: 0*3600 + (-1)*60 + 30 = -30.
    QTest::newRow("minus sign in a part") << "0:-1:30" << -30.0;
    QTest::newRow("plus sign") << "+1:+0:+2" << 3602.0;
    // Beyond the 32-bit range of seconds: must not wrap around.
    QTest::newRow("huge hours") << "1000000:00:00" << 3.6e9;
    // Twenty digits do not fit a signed 64-bit integer, so the hours cannot be read at all.
    QTest::newRow("hours beyond 64 bits") << "99999999999999999999:00:00" << -1.0;
    // The hours are the largest signed 64-bit value; they read, but multiplying by 3600 would
    // overflow, which must count as a rejection.
    QTest::newRow("hours overflow when scaled") << "9223372036854775807:00:00" << -1.0;
    QTest::newRow("one colon") << "00:01" << -1.0;
    QTest::newRow("no colon") << "abc" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
    // The seconds part needs at least one digit before any point, whether or not a sign comes
    // first.
    QTest::newRow("empty seconds") << "00:00:" << -1.0;
    QTest::newRow("seconds begin with point") << "00:00:.5" << -1.0;
    QTest::newRow("signed point") << "00:00:-.5" << -1.0;
    QTest::newRow("seconds hold a colon") << "1:2:3:4" << -1.0;
    QTest::newRow("empty hours") << ":00:05" << -1.0;
    QTest::newRow("empty minutes") << "0::05" << -1.0;
    QTest::newRow("fraction in minutes") << "0:1.5:0" << -1.0;
    QTest::newRow("blank") << "0: 1:0" << -1.0;
    QTest::newRow("exponent") << "0:0:1e2" << -1.0;
    QTest::newRow("comma fraction") << "0:0:1,5" << -1.0;
    QTest::newRow("lone sign") << "-:0:0" << -1.0;
}

// QCOMPARE on doubles compares fuzzily, so 83.45 matches even if the parsed sum differs in the
// last bits.
void TestTaskText::timeToSeconds() {
    QFETCH(QString, text);
    QFETCH(double, seconds);
    QCOMPARE(TimeToSeconds(text), seconds);
}

void TestTaskText::secondsToTime_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // Output keeps hours unpadded above 99 and one fraction digit at most, dropping it when it
    // rounds to zero.
    QTest::newRow("zero") << 0.0 << "00:00:00";
    QTest::newRow("half") << 5.5 << "00:00:05.5";
    QTest::newRow("h m s.f") << 3723.5 << "01:02:03.5";
    QTest::newRow("25 hours") << 90061.0 << "25:01:01";
    QTest::newRow("100 hours") << 360000.0 << "100:00:00";
    QTest::newRow("zero tenths hidden") << 0.04 << "00:00:00";
    // 5.25 is exact in binary, so this is a true tie, and rounding to even tenths gives 5.2 rather
    // than 5.3.
    QTest::newRow("tie to even") << 5.25 << "00:00:05.2";
    // 59.96 rounds to 60.0 seconds, which must become a minute, not "00:00:60".
    QTest::newRow("carry into minutes") << 59.96 << "00:01:00";
    QTest::newRow("carry into hours") << 3599.96 << "01:00:00";
    QTest::newRow("two fraction digits") << 83.45 << "00:01:23.5";
    QTest::newRow("below the 64-bit limit") << 3.6e9 << "1000000:00:00";
    // Negative input is clamped to zero rather than given a sign.
    QTest::newRow("negative is zero") << -5.0 << "00:00:00";
}

void TestTaskText::secondsToTime() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(SecondsToTime(seconds), text);
}

// Only values with at most one fraction digit are used, since SecondsToTime keeps tenths and
// anything finer would not read back equal.
void TestTaskText::secondsToTimeReadsBack() {
    for (double s : {0.0, 0.1, 59.9, 3723.5, 360000.0})
        QCOMPARE(TimeToSeconds(SecondsToTime(s)), s);
}

// The base is everything before the last point anywhere in the text, folders included, so
// "/v.d/clip" gives "/v".
void TestTaskText::fileBaseName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("one extension") << "movie.avi"
                                   << "movie";
    QTest::newRow("last extension only") << "archive.tar.gz"
                                         << "archive.tar";
    QTest::newRow("no point") << "movie"
                              << "movie";
    // A point at the very start leaves an empty base.
    QTest::newRow("only point first") << ".hidden"
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("point in folder") << "/v.d/clip"
                                     << "/v";
}

void TestTaskText::fileBaseName() {
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(FileBaseName(name), base);
}

// The text after the last point is matched, ignoring case, against InputExts; neither slash nor
// backslash ends the extension.
void TestTaskText::isSupported_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("supported");
    QTest::newRow("avi") << "/v/a.avi" << true;
    QTest::newRow("upper case") << "/v/A.MPG" << true;
    QTest::newRow("mixed case") << "clip.Mpeg" << true;
    QTest::newRow("last of two") << "/v/a.mp4.asf" << true;
    QTest::newRow("added container") << "/v/a.FLV" << true;
    QTest::newRow("short added extension") << "/v/a.ts" << true;
    QTest::newRow("not accepted") << "/v/a.srt" << false;
    QTest::newRow("colon and backslash are letters") << "/v/Episode 1: a\\b.mkv" << true;
    QTest::newRow("no extension") << "/v/avi" << false;
    // The last point is in the folder, so the extension read is ".avi/clip", which is not in the
    // list.
    QTest::newRow("point only in folder") << "/v.avi/clip" << false;
    QTest::newRow("extension runs on past a backslash") << "C:a.avi\\clip" << false; // ".avi\\clip"
    QTest::newRow("longer extension") << "/v/a.avix" << false;
    // A trailing point gives the extension ".", which is not in the list.
    QTest::newRow("bare dot") << "/v/a." << false;
}

void TestTaskText::isSupported() {
    QFETCH(QString, path);
    QFETCH(bool, supported);
    QCOMPARE(IsSupported(path, InputExts()), supported);
}

// Despite the name, the character appended is a forward slash; an empty folder stays empty.
void TestTaskText::ensureBackslash_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("result");
    QTest::newRow("appended") << "/home/out"
                              << "/home/out/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("already ends") << "/home/out/"
                                  << "/home/out/";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTaskText::ensureBackslash() {
    QFETCH(QString, folder);
    QFETCH(QString, result);
    QCOMPARE(EnsureBackslash(folder), result);
}

// Order matters: InputMask and OpenDialogFilter are checked as exact strings built from this list
// in this order.
void TestTaskText::inputTypes() {
    QCOMPARE(InputExts(),
             QStringList({".avi", ".mpg", ".mpeg", ".mp4", ".wmv", ".mov", ".vob", ".asf", ".mkv", ".webm",
                          ".m4v", ".ts", ".mts", ".m2ts", ".flv", ".3gp", ".ogv"}));
    // Every pattern, the last one included, is followed by a semicolon.
    const QString mask =
        QStringLiteral("*.avi;*.mpg;*.mpeg;*.mp4;*.wmv;*.mov;*.vob;*.asf;*.mkv;*.webm;*.m4v;*.ts;"
                       "*.mts;*.m2ts;*.flv;*.3gp;*.ogv;");
    QCOMPARE(InputMask(), mask);
    // The filter alternates label and pattern, split by "|": first all supported types, then one
    // pair per type, and all files last.
    QCOMPARE(OpenDialogFilter(),
             QStringLiteral("All Support Files(") + mask + QStringLiteral(")|") + mask +
                 QStringLiteral("|AVI Files (*.avi)|*.avi|MPG Files (*.mpg)|*.mpg|MPEG Files (*.mpeg)|*.mpeg|"
                                "MP4 Files (*.mp4)|*.mp4|WMV Files (*.wmv)|*.wmv|MOV Files (*.mov)|*.mov|"
                                "VOB Files (*.vob)|*.vob|ASF Files (*.asf)|*.asf|MKV Files (*.mkv)|*.mkv|"
                                "WEBM Files (*.webm)|*.webm|M4V Files (*.m4v)|*.m4v|TS Files (*.ts)|*.ts|"
                                "MTS Files (*.mts)|*.mts|M2TS Files (*.m2ts)|*.m2ts|FLV Files (*.flv)|*.flv|"
                                "3GP Files (*.3gp)|*.3gp|OGV Files (*.ogv)|*.ogv|All Files (*.*)|*.*"));
}

// QTEST_APPLESS_MAIN runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestTaskText)
#include "tst_tasktext.moc"
