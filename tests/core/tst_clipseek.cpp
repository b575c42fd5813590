// A clip that starts late in its source starts at the right picture: the clip start goes before the
// input, so the encoder seeks there instead of decoding everything before it, and it still starts
// at the frame asked for, not at the key frame before it.
#include "core/run/batchrun.h"
#include "core/text/tasktext.h"
#include "support/clips.h"

#include <QProcess>
#include <QtTest>

namespace {

constexpr int kRate = 25;
constexpr int kStep = 7; // grey levels from one frame to the next

// The mean luma of the first picture of path, 0..255, or -1.
double FirstFrameLuma(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral(RW_FFMPEG),
                 {"-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return -1;
    const QByteArray pixels = ffmpeg.readAllStandardOutput();
    if (pixels.isEmpty())
        return -1;
    double sum = 0;
    for (const char c : pixels)
        sum += static_cast<unsigned char>(c);
    return sum / double(pixels.size());
}

// The grey level of frame n of the source: each frame a flat grey of its own, the levels kStep apart
// (and repeating every 36 frames), so one frame more or less is plain to see.
int LevelOfFrame(int n) {
    return 16 + (n * kStep) % (36 * kStep);
}

} // namespace

class TestClipSeek : public QObject {
    Q_OBJECT
private slots:
    void clipStartsAtItsFrame_data() {
        QTest::addColumn<double>("start");
        // Key frames every two seconds: a seek that stopped at one would start up to 49 frames early.
        QTest::newRow("between key frames") << 13.4;
        QTest::newRow("on a key frame") << 12.0;
        QTest::newRow("just after one") << 2.1;
    }
    void clipStartsAtItsFrame() {
        QFETCH(double, start);
        QTemporaryDir dir;
        const QString source = dir.filePath("levels.mp4");
        QProcess make;
        make.start(QStringLiteral(RW_FFMPEG),
                   {"-v", "error", "-f", "lavfi", "-i",
                    QStringLiteral("color=black:s=64x48:r=%1:d=20,format=gray,geq=lum='16+mod(N*%2\\,%3)'")
                        .arg(kRate)
                        .arg(kStep)
                        .arg(36 * kStep),
                    "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-g", "50", "-pix_fmt", "yuv420p",
                    source});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);

        BatchTask task;
        task.row = 0;
        task.rec.InputFile = source;
        task.rec.NewFileName = QStringLiteral("clip");
        task.rec.LengthSec = 20;
        task.rec.StartSec = 0;
        task.rec.ClipStartSec = start;
        task.rec.ClipStartText = SecondsToTime(start);
        task.rec.ClipLengthSec = 3;
        BatchSettings settings;
        settings.encoderPath = QStringLiteral(RW_FFMPEG);
        settings.proberPath = QStringLiteral(RW_PROBER);
        settings.outputDir = dir.path();
        settings.switches = QStringLiteral(" -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p");
        settings.profileExt = QStringLiteral(".mkv");
        settings.renameChosen = [] { return true; };
        BatchRun run;
        QString commandLine;
        std::optional<TaskStatus> status;
        connect(&run, &BatchRun::taskStarted, &run,
                [&](int, const QString&, const QString& line) { commandLine = line; });
        connect(&run, &BatchRun::taskFinished, &run,
                [&](int, TaskStatus s, const QString&, const QString&) { status = s; });
        run.start(settings, {task});
        QTRY_VERIFY_WITH_TIMEOUT(!run.isRunning(), 60000);
        QCOMPARE(status, std::optional<TaskStatus>(TaskStatus::Complete));
        // The start before the input: the encoder seeks.
        QVERIFY2(commandLine.contains(QStringLiteral(" -ss %1 -i ").arg(SecondsToTime(start))),
                 qPrintable(commandLine));

        const QString clip = dir.filePath("clip.mkv");
        const int frame = qRound(start * kRate);
        const double luma = FirstFrameLuma(clip);
        QVERIFY2(qAbs(luma - LevelOfFrame(frame)) < kStep / 2.0,
                 qPrintable(QStringLiteral("first picture grey %1, frame %2 is %3")
                                .arg(luma)
                                .arg(frame)
                                .arg(LevelOfFrame(frame))));
        QVERIFY(qAbs(ProbeDuration(clip) - 3) < 0.2);
    }
};

QTEST_GUILESS_MAIN(TestClipSeek)
#include "tst_clipseek.moc"
