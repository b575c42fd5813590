// The automatic number of simultaneous tasks: two where one encoder fills the cores (the second
// fills the gaps while a task starts and ends), more where one encoder cannot fill them, for the
// shipped profiles' switches as they are built.

#include "core/profiles/profile.h"
#include "core/profiles/switches.h"
#include "core/profiles/valuelistmodel.h"
#include "core/run/autotasks.h"
#include "core/run/batchrun.h"

#include <QDir>
#include <QtTest>

namespace {

QString ShippedSwitches(const QString& name) {
    ValueListModel video, audio, advanced;
    const QString path = QDir(QStringLiteral(RW_PROFILES_DIR)).filePath(name + ".cvp");
    if (!LoadProfile(path, {&video, &audio, &advanced}, nullptr))
        return {};
    return BuildSwitches(path, {&video, &audio, &advanced});
}

} // namespace

class TestAutoTasks : public QObject {
    Q_OBJECT
private slots:
    void tasksForCores_data() {
        QTest::addColumn<QString>("profile"); // a shipped profile, or switches when starting with " -"
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("tasks");
        QTest::newRow("x264, 2 cores") << "MP4 - H.264 AAC" << 2 << 2;
        QTest::newRow("x265, 2 cores") << "MP4 - H.265 AAC" << 2 << 2;
        QTest::newRow("SVT-AV1, 2 cores") << "WebM - AV1 Opus" << 2 << 2;
        QTest::newRow("VP9 over rows, 2 cores") << "WebM - VP9 Opus" << 2 << 2;
        QTest::newRow("VP9 over rows, 16 cores") << "WebM - VP9 Opus" << 16 << 4;
        QTest::newRow("VP9 without rows, 4 cores") << " -c:v libvpx-vp9 -b:v 0 -crf 31" << 4 << 2;
        QTest::newRow("x264, 64 cores: the most the batch runs") << "MP4 - H.264 AAC" << 64 << 4;
        QTest::newRow("x264 into 320x240 (3GP), 8 cores") << "3GP - H.264 AAC Mobile" << 8 << 6;
        QTest::newRow("x264 into 640x360, 2 cores")
            << " -c:v libx264 -vf yadif,scale=640x360:flags=lanczos" << 2 << 2;
        QTest::newRow("x264 into 1280x720, 4 cores") << " -c:v libx264 -vf scale=1280x720" << 4 << 2;
        QTest::newRow("x264 with -s 320x240, 4 cores") << " -c:v libx264 -s 320x240" << 4 << 3;
        QTest::newRow("x264 at the source's size, 16 cores") << " -c:v libx264 -vf scale=iw:ih" << 16 << 2;
        QTest::newRow("GIF, 2 cores") << "GIF - Animated" << 2 << 2;
        QTest::newRow("Theora, 2 cores") << "OGV - Theora Vorbis" << 2 << 2;
        QTest::newRow("Windows Media, 2 cores") << "WMV - Windows Media" << 2 << 2;
        QTest::newRow("MPEG-2 slices, 2 cores") << "MPG - MPEG-2 MP2" << 2 << 2;
        QTest::newRow("MPEG-4 slices, 3 cores") << "AVI - MPEG-4 MP3" << 3 << 2;
        QTest::newRow("sound only, 4 cores") << "MP3 - Audio Only" << 4 << 4;
        QTest::newRow("Theora, 32 cores: no more than the batch runs")
            << "OGV - Theora Vorbis" << 32 << BatchRun::kMaxSimultaneousTasks;
        QTest::newRow("one core") << "GIF - Animated" << 1 << 1;
        QTest::newRow("cores unknown") << "GIF - Animated" << 0 << 1;
        QTest::newRow("threads said outright") << " -c:v libtheora -threads 4" << 8 << 2;
        QTest::newRow("picture dropped: the sound encoder") << " -c:v libx264 -vn -c:a aac" << 2 << 2;
        QTest::newRow("no switches") << " " << 2 << 2;
    }
    void tasksForCores() {
        QFETCH(QString, profile);
        QFETCH(int, cores);
        const QString switches = profile.startsWith(' ') ? profile : ShippedSwitches(profile);
        QVERIFY(!switches.isEmpty());
        QTEST(AutoSimultaneousTasks(cores, switches), "tasks");
    }
};

QTEST_APPLESS_MAIN(TestAutoTasks)
#include "tst_autotasks.moc"
