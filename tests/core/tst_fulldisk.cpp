// The full-disk helper against the real encoder. Run out of room early, in the middle of the file or
// while writing its trailer, ffmpeg fails as it does on a real full disk (compared on a small tmpfs:
// the same messages, exit statuses and file sizes): "No space left on device" and "Error writing
// trailer", exit status 1 — except when the room runs out in the trailer, where it exits 0 and leaves
// a broken file. (So does a clip of a few seconds wherever the room runs out: the encoder holds its
// packets back to interleave them and writes them all with the trailer.) That is why an exit status
// of 0 alone never earns "Complete".
#include "support/clips.h"
#include "support/fulldisk.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestFullDisk : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString source_, shortSource_;
    // By extension and output options: the size written with room to spare, and where its trailer
    // (the index the encoder writes at the end) starts.
    QHash<QString, qint64> fullSize_, trailerAt_;

    static QStringList outputOptions(const QString& options) {
        return QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"} +
               options.split(u' ', Qt::SkipEmptyParts);
    }

    // Runs encoder on the source into out; its exit status (-1 when it did not end) and its text.
    QPair<int, QString> convert(const QString& encoder, const QString& source, const QString& out,
                                const QString& options) const {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(encoder, QStringList{"-nostdin", "-hide_banner", "-y", "-i", source} +
                                   outputOptions(options) + QStringList{out});
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return {-1, QString()};
        }
        const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return {status, QString::fromUtf8(process.readAll())};
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Long enough that most packets are written before the end.
        source_ = MakeClip(dir_.path(), QStringLiteral("source.mp4"), 12.0, {"-s", "320x240"});
        shortSource_ = MakeClip(dir_.path(), QStringLiteral("short.mp4"), 2.0, {"-s", "320x240"});
        QVERIFY(!source_.isEmpty() && !shortSource_.isEmpty());
        const QList<QPair<QString, QString>> kinds = {
            {".mp4", ""}, {".mp4", "-movflags +faststart"}, {".mkv", ""}};
        for (const auto& [ext, options] : kinds) {
            const QString out = dir_.filePath(QStringLiteral("full") + ext);
            QCOMPARE(convert(QStringLiteral(RW_FFMPEG), source_, out, options).first, 0);
            const QByteArray bytes = ReadBytes(out);
            fullSize_.insert(ext + options, bytes.size());
            // The movie box of MP4 (its size before its name), the cues of Matroska.
            trailerAt_.insert(ext + options, ext == ".mp4" ? bytes.lastIndexOf("moov") - 4
                                                           : bytes.lastIndexOf("\x1C\x53\xBB\x6B"));
        }
        // Moving the index to the front leaves the packets where they were while the trailer is written.
        trailerAt_[".mp4-movflags +faststart"] = trailerAt_.value(".mp4");
        QVERIFY(trailerAt_.value(".mp4") > 100000 && trailerAt_.value(".mkv") > 100000);
    }

    void encoderFailsAsOnAFullDisk_data() {
        QTest::addColumn<QString>("clip"); // "long" (12 s) or "short" (2 s)
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("where");  // of the output: "in" the folder, "below" it or "beside" it
        QTest::addColumn<QString>("point");  // where the room ends: "early", "middle", "trailer", "end"
        QTest::addColumn<bool>("failClose"); // as a network file system does
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<bool>("readable"); // the output opens and tells its length (MP4 only)
        const QString noSpace = QStringLiteral("No space left on device");
        const QString trailer = QStringLiteral("Error writing trailer of");
        const QStringList failed = {QStringLiteral("av_interleaved_write_frame(): ") + noSpace, trailer};
        const QStringList unfinished = {trailer, noSpace};
        const QStringList closing = {QStringLiteral("Error closing file"), noSpace};
        struct Row {
            const char* name;
            const char* clip;
            const char* ext;
            const char* options;
            const char* where;
            const char* point;
            bool failClose;
            int exitCode;
            QStringList says;
            bool readable;
        };
        const Row rows[] = {
            {".mp4 early", "long", ".mp4", "", "in", "early", false, 1, failed, false},
            {".mp4 mid-file", "long", ".mp4", "", "in", "middle", false, 1, failed, false},
            // The encoder says it could not finish the file, and exits 0 all the same.
            {".mp4 in the trailer", "long", ".mp4", "", "in", "trailer", false, 0, unfinished, false},
            {".mp4 moved to the front, in the trailer", "long", ".mp4", "-movflags +faststart", "in",
             "trailer", false, 0, unfinished, false},
            {".mkv early", "long", ".mkv", "", "in", "early", false, 1, failed, false},
            {".mkv mid-file", "long", ".mkv", "", "in", "middle", false, 1, failed, false},
            {".mkv in the trailer", "long", ".mkv", "", "in", "trailer", false, 0, unfinished, false},
            // Every packet of a short clip waits for the trailer: exit 0 however early the room ends.
            {".mp4 of a short clip, early", "short", ".mp4", "", "in", "early", false, 0, unfinished, false},
            {".mp4 in a subfolder, mid-file", "long", ".mp4", "", "below", "middle", false, 1, failed, false},
            {".mp4 beside the folder", "long", ".mp4", "", "beside", "early", false, 0, {}, true},
            // Every byte written, and the close says they could not be kept: exit 0 again.
            {".mp4 whole, the close fails", "long", ".mp4", "", "in", "end", true, 0, closing, true},
        };
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.clip << r.ext << r.options << r.where << r.point << r.failClose
                                  << r.exitCode << r.says << r.readable;
    }

    void encoderFailsAsOnAFullDisk() {
        QFETCH(QString, clip);
        QFETCH(QString, ext);
        QFETCH(QString, options);
        QFETCH(QString, where);
        QFETCH(QString, point);
        QFETCH(bool, failClose);
        QFETCH(int, exitCode);
        QFETCH(QStringList, says);
        QFETCH(bool, readable);
        QTemporaryDir work;
        const QString disk = work.filePath(QStringLiteral("disk"));
        const QString folder = where == "in"      ? disk
                               : where == "below" ? disk + "/sub"
                                                  : work.filePath("other");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(disk));
        const qint64 full = fullSize_.value(ext + options);
        const qint64 trailer = trailerAt_.value(ext + options);
        const qint64 room = point == "early"     ? 1000
                            : point == "middle"  ? trailer / 2
                            : point == "trailer" ? (trailer + full) / 2
                                                 : full;
        const QString encoder = work.filePath(QStringLiteral("wmaspi.dll"));
        QVERIFY(WriteFullDiskEncoder(encoder, {disk, room, failClose}));

        const QString out = folder + QStringLiteral("/out") + ext;
        const auto [status, text] = convert(encoder, clip == "short" ? shortSource_ : source_, out, options);
        QCOMPARE(status, exitCode);
        for (const QString& words : says)
            QVERIFY2(text.contains(words),
                     qPrintable(words + QStringLiteral(" not in:\n") + text.right(800)));
        if (says.isEmpty())
            QVERIFY2(!text.contains("Error"), qPrintable(text.right(800)));
        // The room is used to the byte, as a file system fills its last block.
        QCOMPARE(QFileInfo(out).size(), where == "beside" ? full : room);
        if (ext == ".mp4")
            QCOMPARE(ProbeDuration(out) > 0, readable);
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
