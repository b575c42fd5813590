// What makes a finished output whole: the expectation a task sets, the prober's reading of the output
// against it, and the encoder's lines that say it could not write the output.

#include "core/output/outputcheck.h"
#include "core/text/tasktext.h"

#include <QtTest>

// QtTest pairs each slot ending in _data with the slot of the same name without it and runs the
// test once for each row.
class TestOutputCheck : public QObject {
    Q_OBJECT
private slots:
    void outputProblem_data();
    void outputProblem();
    void measuredSource_data();
    void measuredSource();
    void onlyLengthAsksForTheSource();
    void writeError_data();
    void writeError();
};

// Each row gives the encoder's arguments, the source's stream facts, the task's length in seconds
// and the output's extension, which together make the expectation. It then gives the prober's
// readings of the output and the sentence OutputProblem must start with.
void TestOutputCheck::outputProblem_data() {
    QTest::addColumn<QStringList>("arguments"); // the encoder's arguments for the task
    QTest::addColumn<QString>("source");        // the source's stream facts
    QTest::addColumn<double>("clipSeconds");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("length"); // what the prober's check read
    QTest::addColumn<QString>("streams");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("problem"); // how the sentence starts; empty: the output is whole

    // Three argument lists keep both streams, drop the sound with -an, or drop the picture with
    // -vn; the output path is always the last argument.
    const QStringList plain{"-y", "-i", "/v/in.mkv", "-c:v", "libx264", "-c:a", "aac", "/o/.a.partial-x.mp4"};
    const QStringList noAudio{"-y", "-i", "/v/in.mkv", "-c:v", "libx264", "-an", "/o/.a.partial-x.mp4"};
    const QStringList noVideo{"-y", "-i", "/v/in.mkv", "-vn", "-c:a", "libmp3lame", "/o/.a.partial-x.mp3"};
    // The source entry carries a language, and the output's does not, in "whole". The rows still
    // pass, so the language does not count.
    const QString av = "v:-:h264: a:-:aac:eng";
    const QString video = "v:-:h264:";
    const QString ten = "00:00:10.00";
    const QString incomplete = "The output is incomplete: it lasts ";

    QTest::newRow("whole") << plain << av << 10.0 << ".mp4" << ten << av << ""
                           << "";
    // An empty stream list, or one holding only a subtitle, has neither picture nor sound.
    QTest::newRow("no streams at all") << plain << av << 10.0 << ".mp4" << ten << ""
                                       << ""
                                       << "The output holds nothing: no picture and no sound.";
    QTest::newRow("only a subtitle") << plain << av << 10.0 << ".mp4" << ten << "s:t:mov_text:"
                                     << ""
                                     << "The output holds nothing: no picture and no sound.";
    QTest::newRow("no video where the source has some") << plain << av << 10.0 << ".mp4" << ten << "a:-:aac:"
                                                        << ""
                                                        << "The output holds no video.";
    QTest::newRow("no sound where the source has decodable sound")
        << plain << av << 10.0 << ".mp4" << ten << video << ""
        << "The output holds no sound, though the source has some.";
    // A 'u' in the second field marks sound that cannot be decoded. Such sound is not required in
    // the output.
    QTest::newRow("source sound cannot be decoded: none required")
        << plain << "v:-:h264: a:u:bink_audio:" << 10.0 << ".mp4" << ten << video << ""
        << "";
    QTest::newRow("source without sound") << plain << video << 10.0 << ".mp4" << ten << video << ""
                                          << "";
    // With no source facts, sound is not required, but the next row shows a picture still is.
    QTest::newRow("source facts unknown: no sound required")
        << plain << "" << 10.0 << ".mp4" << ten << video << ""
        << "";
    QTest::newRow("source facts unknown: a picture is") << plain << "" << 10.0 << ".mp4" << ten << "a:-:aac:"
                                                        << ""
                                                        << "The output holds no video.";
    // A picture marked 'p' beside the sound, a cover, does not make the output need video.
    QTest::newRow("source with only a cover: no video required")
        << plain << "a:-:mp3: v:p:mjpeg:" << 10.0 << ".mp4" << ten << "a:-:aac:"
        << ""
        << "";
    // -an and -vn drop the requirement for the stream they remove, but -an still leaves the
    // picture required.
    QTest::newRow("-an drops the sound") << noAudio << av << 10.0 << ".mp4" << ten << video << ""
                                         << "";
    QTest::newRow("-vn drops the picture") << noVideo << av << 10.0 << ".mp3" << ten << "a:-:mp3:"
                                           << ""
                                           << "";
    QTest::newRow("-an still wants the picture") << noAudio << av << 10.0 << ".mp4" << ten << "a:-:aac:"
                                                 << ""
                                                 << "The output holds no video.";
    // For a 10 s clip, 9.40 (0.6 short) fails and 9.50 (0.5 short) passes. For a 100 s clip, 98.10
    // (1.9 short, under 2 %) passes and 97.90 (2.1 short) fails. This fits the larger of half a
    // second and 2 % as the allowed shortfall.
    QTest::newRow("short by more than half a second") << plain << av << 10.0 << ".mp4"
                                                      << "00:00:09.40" << av << "" << incomplete;
    QTest::newRow("short by half a second") << plain << av << 10.0 << ".mp4"
                                            << "00:00:09.50" << av << ""
                                            << "";
    QTest::newRow("a long clip may be 2 % short") << plain << av << 100.0 << ".mp4"
                                                  << "00:01:38.10" << av << ""
                                                  << "";
    QTest::newRow("a long clip more than 2 % short") << plain << av << 100.0 << ".mp4"
                                                     << "00:01:37.90" << av << "" << incomplete;
    // For .mpg, 7.60 s of 10 (2.4 short) passes and 7.40 (2.6 short) fails, though the same 7.60
    // fails for .mp4 below.
    QTest::newRow("an estimating container within its tolerance") << plain << av << 10.0 << ".mpg"
                                                                  << "00:00:07.60" << av << ""
                                                                  << "";
    QTest::newRow("an estimating container beyond it") << plain << av << 10.0 << ".mpg"
                                                       << "00:00:07.40" << av << "" << incomplete;
    // The extension is matched regardless of case: ".GIF" gets the same allowance as ".mpg".
    QTest::newRow("an animation, extension in capitals") << noAudio << av << 10.0 << ".GIF"
                                                         << "00:00:07.60"
                                                         << "v:-:gif:"
                                                         << ""
                                                         << "";
    QTest::newRow("the same shortfall fails in MP4") << plain << av << 10.0 << ".mp4"
                                                     << "00:00:07.60" << av << "" << incomplete;
    // Only a shortfall is checked; an output longer than the clip passes.
    QTest::newRow("longer than the clip") << plain << av << 10.0 << ".mp4"
                                          << "00:00:10.40" << av << ""
                                          << "";
    // "N/A" and an empty text both mean the length cannot be read.
    QTest::newRow("length unreadable") << plain << av << 10.0 << ".mp4"
                                       << "N/A" << av << ""
                                       << "The output's length cannot be read.";
    QTest::newRow("length empty") << plain << av << 10.0 << ".mp4"
                                  << "" << av << ""
                                  << "The output's length cannot be read.";
    // A length of -1 means the task's length is unknown, so no comparison is made and even "N/A"
    // passes.
    QTest::newRow("length of the task unknown: none compared") << plain << av << -1.0 << ".mp4"
                                                               << "N/A" << av << ""
                                                               << "";
    // A prober error decides the result even when length and streams look whole, and its text is
    // quoted in parentheses.
    QTest::newRow("prober error, whatever else it read")
        << plain << av << 10.0 << ".mp4" << ten << av
        << "reading stopped before the end: Invalid data found when processing input"
        << "The output cannot be read back (reading stopped before the end: Invalid data found when "
           "processing "
           "input).";
    // The same happens when the prober read nothing at all.
    QTest::newRow("prober could not open it") << plain << av << 10.0 << ".mp4"
                                              << ""
                                              << ""
                                              << "moov atom not found"
                                              << "The output cannot be read back (moov atom not found).";
}

void TestOutputCheck::outputProblem() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, source);
    QFETCH(double, clipSeconds);
    QFETCH(QString, ext);
    QFETCH(QString, length);
    QFETCH(QString, streams);
    QFETCH(QString, error);
    QFETCH(QString, problem);

    // The expectation is built from the task alone. The output's readings go into a ProbeResult,
    // and the prober's error is passed separately.
    const OutputExpectation expected = ExpectedOutput(arguments, source, clipSeconds, ext);
    ProbeResult checked;
    checked.LengthText = length;
    checked.StreamsText = streams;
    const QString found = OutputProblem(expected, checked, error);
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.startsWith(problem), qPrintable(found));
    // A short output names both lengths, so the user sees how much is missing.
    if (problem == QLatin1String("The output is incomplete: it lasts "))
        QVERIFY2(found.endsWith(QStringLiteral(" of the %1 it should.").arg(SecondsToTime(clipSeconds))),
                 qPrintable(found));
}

// An output that falls short of the length the source's header gave is held against what the
// source's media holds, as the prober measured it by reading the source through.
void TestOutputCheck::measuredSource_data() {
    QTest::addColumn<double>("clipSeconds"); // the task's length, from the source's header
    QTest::addColumn<double>("clipStart");
    QTest::addColumn<QString>("output"); // what the check of the output read
    QTest::addColumn<QString>("media");  // what the read-through of the source measured
    QTest::addColumn<QString>("error");  // of that read-through
    QTest::addColumn<QString>("problem");

    // The header claims 143165.6 s, but the read-through measures 1.12 s, so an output of 1.12 s
    // is whole.
    QTest::newRow("fragments, length unknown: the header claims 39 h")
        << 143165.6 << 0.0 << "00:00:01.12" << "00:00:01.12" << "" << "";
    // 4.04 s of output against 4.00 s measured passes, though the header said 14 s.
    QTest::newRow("first timestamp at 10 s") << 14.0 << 0.0 << "00:00:04.04" << "00:00:04.00" << "" << "";
    QTest::newRow("a cue track timed before the picture")
        << 0.82 << 0.0 << "00:00:00.12" << "00:00:00.12" << "" << "";
    // Measured against 4 s of media, 2 s is short, and the sentence names the measured 00:00:04
    // rather than the header's 14 s.
    QTest::newRow("short of the media too") << 14.0 << 0.0 << "00:00:02.00" << "00:00:04.00" << ""
                                            << "The output is incomplete: it lasts 00:00:02 of the 00:00:04 it should.";
    // When the media measures longer than the header, the header's 10 s is kept: the smaller of
    // the two applies.
    QTest::newRow("media longer than the header: the header's length stands")
        << 10.0 << 0.0 << "00:00:05.00" << "00:00:12.00" << ""
        << "The output is incomplete: it lasts 00:00:05 of the 00:00:10 it should.";
    // Starting at 3 s in 5 s of media leaves 2 s, so 2 s of output is whole, and 1 s (next row) is
    // short of those 2 s.
    QTest::newRow("a clip that runs past the media's end") << 5.0 << 3.0 << "00:00:02.00" << "00:00:05.00" << ""
                                                           << "";
    QTest::newRow("a clip past the media's end, shorter still")
        << 5.0 << 3.0 << "00:00:01.00" << "00:00:05.00" << ""
        << "The output is incomplete: it lasts 00:00:01 of the 00:00:02 it should.";
    // A start at 6 s lies past 5 s of media. The measurement is then not used, and the task's 5 s
    // applies.
    QTest::newRow("a clip that starts after the media: the task's length stands")
        << 5.0 << 6.0 << "00:00:01.00" << "00:00:05.00" << ""
        << "The output is incomplete: it lasts 00:00:01 of the 00:00:05 it should.";
    // A read-through that stopped early, or that found no picture or sound packet (next row), is
    // not used; the header's 14 s applies.
    QTest::newRow("source not read through: the header stands")
        << 14.0 << 0.0 << "00:00:04.00" << "00:00:04.00" << "reading stopped before the end: I/O error"
        << "The output is incomplete: it lasts 00:00:04 of the 00:00:14 it should.";
    QTest::newRow("source without a picture or sound packet")
        << 14.0 << 0.0 << "00:00:04.00" << "00:00:00.00" << ""
        << "The output is incomplete: it lasts 00:00:04 of the 00:00:14 it should.";
}

// Every row's output is short of the header's length, so each first confirms that FallsShortOnly
// holds, the condition for measuring the source. The measured expectation must then give exactly
// the row's sentence.
void TestOutputCheck::measuredSource() {
    QFETCH(double, clipSeconds);
    QFETCH(double, clipStart);
    QFETCH(QString, output);
    QFETCH(QString, media);
    QFETCH(QString, error);
    QFETCH(QString, problem);
    const QStringList args{"-y", "-i", "/v/in.mp4", "-c:v", "libx264", "-c:a", "aac", "/o/.a.partial-x.mp4"};
    const QString av = "v:-:h264: a:-:aac:";
    const OutputExpectation expected = ExpectedOutput(args, av, clipSeconds, ".mp4");
    // Built with brace order: the first field is the length text and the third the stream list, as
    // in the rows above.
    const ProbeResult checked{output, {}, av};
    QVERIFY(FallsShortOnly(expected, checked, {}));
    // clipStart is where the task starts in the source; it shortens the measured length that
    // remains.
    const OutputExpectation measured = WithMeasuredSource(expected, {media, {}, av}, error, clipStart);
    QCOMPARE(OutputProblem(measured, checked, {}), problem);
}

// Only a shortfall sends the check to the source: an output missing a stream, unreadable, or long
// enough is judged at once.
void TestOutputCheck::onlyLengthAsksForTheSource() {
    // Only the first call, 5 s of 10 with both streams and no error, is a pure shortfall. A whole
    // length, a missing sound, a prober error or "N/A" each return false.
    const QStringList args{"-y", "-i", "/v/in.mp4", "-c:v", "libx264", "-c:a", "aac", "/o/.a.partial-x.mp4"};
    const OutputExpectation expected = ExpectedOutput(args, "v:-:h264: a:-:aac:", 10, ".mp4");
    QVERIFY(FallsShortOnly(expected, {"00:00:05.00", {}, "v:-:h264: a:-:aac:"}, {}));
    QVERIFY(!FallsShortOnly(expected, {"00:00:10.00", {}, "v:-:h264: a:-:aac:"}, {}));
    QVERIFY(!FallsShortOnly(expected, {"00:00:05.00", {}, "v:-:h264:"}, {}));
    QVERIFY(!FallsShortOnly(expected, {"00:00:05.00", {}, "v:-:h264: a:-:aac:"}, "Invalid data"));
    QVERIFY(!FallsShortOnly(expected, {"N/A", {}, "v:-:h264: a:-:aac:"}, {}));
}

// Lines as ffmpeg 5.1 prints them on a full disk (tests/helpers/enospc_shim.c, and a small tmpfs),
// and lines of a good conversion in which a name or a tag happens to hold the same words.
void TestOutputCheck::writeError_data() {
    // Each row holds one line the encoder printed, whether it reports a failed write, and, if so,
    // the sentence it yields.
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("writeError");
    QTest::addColumn<QString>("sentence"); // WriteFailureSentence of the record alone, when it is one

    // Both "No space left on device" and "Disk quota exceeded" lead to the same sentence about a
    // full disk.
    const QString full = "The output is incomplete: the disk is full.";
    QTest::newRow("a packet not written")
        << "av_interleaved_write_frame(): No space left on device" << true << full;
    QTest::newRow("trailer not written")
        << "Error writing trailer of /out/.a.partial-k2m9x0qa.mp4: No space left on device" << true << full;
    QTest::newRow("file not closed")
        << "Error closing file /out/.a.partial-k2m9x0qa.mkv: No space left on device" << true << full;
    QTest::newRow("quota") << "Error writing trailer of /out/.a.partial-k2m9x0qa.mp4: Disk quota exceeded"
                           << true << full;
    // "File too large" points at the file system's size limit, and an input/output error (next
    // row) at a disk that could not take the whole file.
    QTest::newRow("file size limit of the file system")
        << "av_interleaved_write_frame(): File too large" << true
        << "The output is incomplete: the file system of the output folder does not take files this large.";
    QTest::newRow("disk gone")
        << "Error writing trailer of /mnt/usb/.a.partial-k2m9x0qa.mp4: Input/output error" << true
        << "The output is incomplete: it could not be written to the disk whole.";

    // Lines of a good run, progress, the closing summary and a fast-start pass, must not count as
    // write errors.
    QTest::newRow("progress") << "frame=   75 fps=0.0 q=-1.0 Lsize=      95kB time=00:00:03.01 "
                                 "bitrate= 258.3kbits/s speed=17.8x    "
                              << false << "";
    QTest::newRow("closing summary")
        << "video:60kB audio:26kB subtitle:0kB other streams:0kB global headers:0kB "
           "muxing overhead: 0.612345%"
        << false << "";
    QTest::newRow("second pass of a fast start")
        << "[mp4 @ 0x5581c0a3c780] Starting second pass: moving the moov atom to the beginning of the file"
        << false << "";
    // A decoding error concerns the source, not the output.
    QTest::newRow("a source that cannot be decoded is no write error")
        << "Error while decoding stream #0:0: Invalid data found when processing input" << false << "";
    // A user may call a file anything; only what the encoder says about writing counts.
    QTest::newRow("output named like an error")
        << "Output #0, mp4, to '/out/.File too large.partial-k2m9x0qa.mp4':" << false << "";
    QTest::newRow("source named like an error")
        << "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/videos/No space left on device.mp4':" << false << "";
    // Tag lines of the source are indented and may hold the same words, even on a continuation
    // line that starts with the colon.
    QTest::newRow("a tag of the source") << "    title           : Error writing trailer" << false << "";
    QTest::newRow("a tag's second line") << "                    : Disk quota exceeded" << false << "";
}

// WriteFailureSentence takes a list of lines; here it gets the one line alone.
void TestOutputCheck::writeError() {
    QFETCH(QString, record);
    QFETCH(bool, writeError);
    QFETCH(QString, sentence);
    QCOMPARE(IsOutputWriteError(record), writeError);
    if (writeError)
        QCOMPARE(WriteFailureSentence({record}), sentence);
}

// No application object is made, and the moc output is included because the Q_OBJECT class is
// declared in this file.
QTEST_APPLESS_MAIN(TestOutputCheck)
#include "tst_outputcheck.moc"
