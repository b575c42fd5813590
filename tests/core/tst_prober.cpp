// The real prober (reelwright-probe) through the probe client: over clips of many kinds, made by the
// real encoder, its length and size texts are exactly those the cut of the encoder's own report
// gives; damaged and odd inputs give empty fields, never a hang or another file's result; and its
// line protocol carries any name, bytes that are not UTF-8 included.
#include "core/probing/probe.h"
#include "core/probing/probeclient.h"
#include "support/clips.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds the result and the error text that the probed signal gave for one path.
struct Outcome {
    ProbeResult result;
    QString error;
};

// Probes paths with the real prober and returns what came back for each, by path.
QHash<QString, Outcome> ProbeAll(const QStringList& paths, QStringList* order = nullptr) {
    // A fresh client for each call, so a prober started for one batch never answers another
    // batch's paths.
    ProbeClient client(QStringLiteral(RW_PROBER));
    QHash<QString, Outcome> out;
    // The spy exists before the first probe, so the single idle signal after the last answer
    // cannot be missed.
    QSignalSpy idle(&client, &ProbeClient::idle);
    QObject::connect(&client, &ProbeClient::probed,
                     [&](const QString& path, const ProbeResult& result, const QString& error) {
                         // A second answer for the same path would overwrite the first one here;
                         // order records every delivery, so callers can check both the sequence
                         // and that no path came twice.
                         out[path] = {result, error};
                         if (order)
                             *order << path;
                     });
    // probe() only queues; nothing arrives until the event loop runs inside idle.wait below.
    for (const QString& p : paths)
        client.probe(p);
    // A timeout only warns: unanswered paths are simply absent, and value() or operator[] then
    // gives the caller an Outcome with empty texts, so its own comparisons fail.
    if (!idle.wait(60000))
        qWarning("the prober did not answer every path");
    return out;
}

// What the encoder prints about path, as the program read it before it had a prober.
QString EncoderReport(const QString& path) {
    // With only -i and no output file the encoder describes the input and stops; that description
    // goes to standard error, hence the merged channels.
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.start(QStringLiteral(RW_FFMPEG), {QStringLiteral("-i"), path});
    // The wait's result is not checked: on a timeout, whatever had been printed so far is parsed.
    encoder.waitForFinished(60000);
    return QString::fromUtf8(encoder.readAll());
}

} // namespace

// All slots share one temporary folder, so files made in one data row, such as good.avi or
// fifo.avi, are still there in later rows.
class TestProber : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The folder path with a trailing slash, so a clip name can be appended directly.
    QString d_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        d_ = dir_.path() + u'/';
    }

    // Each row names a clip whose extension picks the container, gives its length in seconds, and
    // lists extra encoder arguments that MakeClip passes on.
    void sameTextsAsTheEncoder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QStringList>("args");
        const QStringList hd{"-s",    "1920x1080",  "-colorspace", "bt709", "-color_primaries",
                             "bt709", "-color_trc", "bt709"};
        QTest::newRow("mp4 h264, SAR") << "clip.mp4" << 1.0 << QStringList{};
        QTest::newRow("avi mpeg4") << "clip.avi" << 1.3 << QStringList{};
        QTest::newRow("wmv, aspect after a comma") << "clip.wmv" << 1.0 << QStringList{};
        QTest::newRow("asf") << "clip.asf" << 0.7 << QStringList{};
        QTest::newRow("mpg") << "clip.mpg" << 1.0 << QStringList{};
        QTest::newRow("mpeg") << "clip.mpeg" << 1.0 << QStringList{"-s", "352x288"};
        QTest::newRow("vob") << "clip.vob" << 1.0 << QStringList{};
        QTest::newRow("mov") << "clip.mov" << 2.5 << QStringList{};
        // A raw picture format stores no sample aspect ratio, so the size text must come out right
        // without one.
        QTest::newRow("no SAR (raw picture)")
            << "raw.avi" << 0.4 << QStringList{"-c:v", "rawvideo", "-pix_fmt", "bgr24"};
        QTest::newRow("audio only") << "audio.mp4" << 1.0 << QStringList{"-vn"};
        QTest::newRow("HD bt709") << "hd.mp4" << 0.2 << hd;
        // The repeated -map pairs give the clip more than one stream of each kind.
        QTest::newRow("several streams") << "streams.mov" << 1.0 << QStringList{"-map", "0:v", "-map", "1:a",
                                                                                "-map", "0:v", "-map", "1:a"};
        // Audio is mapped before video, so the first stream is not the picture.
        QTest::newRow("sound before picture")
            << "soundfirst.mp4" << 1.0 << QStringList{"-map", "1:a", "-map", "0:v"};
        QTest::newRow("odd size") << "odd.avi" << 0.5 << QStringList{"-s", "322x179"};
        QTest::newRow("no duration (raw stream)")
            << "stream.avi" << 0.5 << QStringList{"-an", "-c:v", "libx264", "-f", "h264"};
        // A name that starts with a dash must be taken as a file, not as an option, and the quotes
        // and blanks must pass through unchanged.
        QTest::newRow("blanks, quotes, unicode, leading dash")
            << "-x 'q' \"d\" ø né.avi" << 0.5 << QStringList{};
        QTest::newRow("newline in the name") << "two\nlines.mp4" << 0.5 << QStringList{};
        // The name holds the very words a text parser looks for, so the name must not be read as
        // data.
        QTest::newRow("Duration and Video: in the name")
            << "Duration, Video: a, b.avi" << 0.5 << QStringList{};
    }
    void sameTextsAsTheEncoder() {
        QFETCH(QString, name);
        QFETCH(double, seconds);
        QFETCH(QStringList, args);
        // MakeClip gives an empty path when the clip could not be made.
        const QString clip = MakeClip(d_, name, seconds, args);
        QVERIFY(!clip.isEmpty());
        // The expected texts come from the same ParseProbeText cut applied to the encoder's own
        // report, so the prober is held to agree with that cut rather than with fixed strings.
        const ProbeResult want = ParseProbeText(EncoderReport(clip), clip);
        QVERIFY2(!want.LengthText.isEmpty(), "the encoder's report gave no length");

        // value() gives an empty Outcome when no answer came, which fails the comparisons below.
        const Outcome got = ProbeAll({clip}).value(clip);
        QCOMPARE(got.result.LengthText, want.LengthText);
        QCOMPARE(got.result.SizeText, want.SizeText);
        QCOMPARE(got.error, QString());
    }

    // Whatever the input, a row of its own without length and size, and the file after it is
    // read as usual.
    void badInput_data() {
        QTest::addColumn<QString>("name");
        // The column is matched with contains(), and every string contains the empty string, so an
        // empty reason accepts any error.
        QTest::addColumn<QString>("error"); // a part of the reason; empty: any
        QTest::newRow("missing") << "missing.avi"
                                 << "No such file";
        QTest::newRow("folder") << "folder.avi"
                                << "not a regular file";
        QTest::newRow("FIFO") << "fifo.avi"
                              << "not a regular file";
        QTest::newRow("link to a FIFO") << "fifolink.avi"
                                        << "not a regular file";
        // A name starting with a slash is used as it stands instead of being put under the
        // temporary folder.
        QTest::newRow("device") << "/dev/zero"
                                << "not a regular file";
        QTest::newRow("empty file") << "empty.avi"
                                    << "";
        QTest::newRow("text named like a video") << "text.avi"
                                                 << "";
        QTest::newRow("cut-off mp4") << "cut.mp4"
                                     << "";
        QTest::newRow("unreadable") << "unreadable.avi"
                                    << "Permission denied";
    }
    void badInput() {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const QString path = name.startsWith(u'/') ? name : d_ + name;
        // Each name prepares its own kind of input; missing.avi is never created.
        if (name == "folder.avi") {
            QVERIFY(QDir().mkpath(path));
        } else if (name == "fifo.avi" || name == "fifolink.avi") {
            // Both FIFO rows use the same fifo.avi in the shared folder, so a second mkfifo
            // meeting EEXIST is accepted.
            QVERIFY(mkfifo(QFile::encodeName(d_ + "fifo.avi").constData(), 0600) == 0 || errno == EEXIST);
            // QFile::link makes a symbolic link, so the prober has to follow it to find a FIFO.
            if (name == "fifolink.avi")
                QVERIFY(QFile::link(d_ + "fifo.avi", path));
        } else if (name == "empty.avi" || name == "text.avi" || name == "unreadable.avi") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 37 bytes repeated 200 times gives 7400 bytes of plain text, which is more than a
            // tiny file but no video.
            if (name != "empty.avi")
                f.write(QByteArray("this is not a video, only some words\n").repeated(200));
            f.close();
            if (name == "unreadable.avi") {
                // The super-user ignores permission bits, so no Permission denied could come and
                // the row is skipped.
                if (geteuid() == 0)
                    QSKIP("the super-user reads every file");
                // Empty permissions remove every read bit, for owner, group and others alike.
                QVERIFY(QFile::setPermissions(path, {}));
            }
        } else if (name == "cut.mp4") {
            // A whole clip is made and only the first third of its bytes is copied, so the start
            // looks valid but the file ends too early.
            const QString whole = MakeClip(d_, "whole.mp4", 1.0);
            QFile f(whole);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QFile cut(path);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write(f.read(f.size() / 3));
        }
        // good.avi is made by the first row that needs it and reused by all later rows.
        const QString good = d_ + "good.avi";
        if (!QFile::exists(good))
            QVERIFY(!MakeClip(d_, "good.avi", 1.0).isEmpty());

        QStringList order;
        // The bad path goes first and the good one after it, so a fault that spilled over into the
        // next request would show up in good.avi's result.
        const QHash<QString, Outcome> got = ProbeAll({path, good}, &order);
        QCOMPARE(order, (QStringList{path, good}));
        QCOMPARE(got[path].result.LengthText, QString());
        QCOMPARE(got[path].result.SizeText, QString());
        QVERIFY2(got[path].error.contains(error), qPrintable(got[path].error));
        // good.avi is held to the encoder's report as well, not just to a non-empty length.
        const ProbeResult want = ParseProbeText(EncoderReport(good), good);
        QCOMPARE(got[good].result.LengthText, want.LengthText);
        QCOMPARE(got[good].result.SizeText, want.SizeText);
    }

    // The protocol itself, spoken directly: raw bytes that are not UTF-8, a request that is not one,
    // and the end of standard input ending the prober.
    void protocolCarriesAnyBytes() {
        const QString clip = MakeClip(d_, "bytes.avi", 1.0);
        QVERIFY(!clip.isEmpty());
        // The folder name, encoded for the file system, followed by raw bytes that are not UTF-8.
        const QByteArray odd = QFile::encodeName(d_) + "b\xff\xfe.avi";
        // A hard link gives the clip a second name, so the answer for the odd name must equal the
        // clip's own texts.
        QVERIFY(::link(QFile::encodeName(clip).constData(), odd.constData()) == 0);
        // Qt cannot list such a name, so the temporary folder could not remove it.
        const auto unlinkOdd = qScopeGuard([&] { ::unlink(odd.constData()); });

        // The prober is driven without the client: each request is a path in lower-case hex ending
        // in a newline, and each answer is one line.
        QProcess prober;
        prober.start(QStringLiteral(RW_PROBER), {});
        QVERIFY(prober.waitForStarted());
        // Three requests in a single write: the odd name, "zz", which is not hex, and 41, the hex
        // of "A".
        prober.write(odd.toHex() + "\nzz\n" + QByteArray("41\n"));
        QByteArray out;
        // Reads until three answer lines are in, or until 20 seconds pass with no new output.
        while (out.count('\n') < 3 && prober.waitForReadyRead(20000))
            out += prober.readAllStandardOutput();
        // split() leaves an empty piece after the final newline, so three answers give at least
        // three entries.
        const QList<QByteArray> lines = out.split('\n');
        QVERIFY2(lines.size() >= 3, out.constData());

        const std::optional<ProbeReply> first = ParseProbeReply(lines[0]);
        QVERIFY(first);
        QCOMPARE(first->path, odd);
        const ProbeResult want = ParseProbeText(EncoderReport(clip), clip);
        QCOMPARE(first->length, want.LengthText);
        QCOMPARE(first->size, want.SizeText);
        const std::optional<ProbeReply> second = ParseProbeReply(lines[1]);
        QVERIFY(second);
        // A request that cannot be decoded still gets a reply, with an empty path and the reason
        // "bad request", and the prober goes on to the next one.
        QCOMPARE(second->path, QByteArray());
        QCOMPARE(second->error, QStringLiteral("bad request"));
        const std::optional<ProbeReply> third = ParseProbeReply(lines[2]);
        QVERIFY(third);
        // Only the path is checked, because "A" is a relative name whose fields depend on the
        // working folder.
        QCOMPARE(third->path, QByteArray("A"));

        // The end of standard input is the prober's cue to stop, and it must do so with exit code
        // 0 and not a crash.
        prober.closeWriteChannel();
        QVERIFY(prober.waitForFinished(5000));
        QCOMPARE(prober.exitStatus(), QProcess::NormalExit);
        QCOMPARE(prober.exitCode(), 0);
    }
};

// QProcess and the signal spies need the event loop of a QCoreApplication, which this macro
// provides.
QTEST_GUILESS_MAIN(TestProber)
#include "tst_prober.moc"
