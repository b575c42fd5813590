// Cropping: the rule that turns the frames "Auto" looked at into one rectangle, the times it looks
// at, how a task's and a profile's choice become the crop filter, and the real encoder measuring
// letterboxed, pillarboxed and windowboxed sources, a run cutting them and a dry run showing it.

#include "core/arguments/autocrop.h"
#include "core/output/outputcheck.h"
#include "core/profiles/profilechoice.h"
#include "core/run/batchrun.h"
#include "core/run/runsession.h"
#include "core/tasks/taskcommand.h"
#include "support/clips.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Samples = QVector<CropSample>;

// A frame of 640x360 showing picture in [x1, x2] x [y1, y2].
CropSample Frame(int x1, int x2, int y1, int y2, int width = 640, int height = 360) {
    // The aggregate takes width and height first, then x1, x2, y1 and y2; the 640x360 size can be
    // overridden, as the 1920x1080 and 641-wide rows below do.
    return {width, height, x1, x2, y1, y2};
}
// The bounds are inverted (x1 639 is greater than x2 0), the way an all-black frame's record
// reports them; samplesOfRecords shows that such a sample has no picture.
const CropSample kBlack = Frame(639, 0, 359, 0);

// Sources made by the real encoder: a test picture with black bars around it.
struct Boxed {
    const char* name;
    const char* filter; // turns a 10 s test picture of the given size into a 640x360 frame
    const char* size;
    const char* found; // what "Auto" must find
};
// A 2.39:1 picture in 16:9 whose middle six seconds are dark but for a band of 108 lines (a median of
// the frames would crop to that band); a 4:3 picture in 16:9; and one boxed on all four sides.
const Boxed kBoxed[] = {
    {"letterbox.mp4",
     "drawbox=x=0:y=0:w=iw:h=80:color=black:t=fill:enable='between(t,2,8)',"
     "drawbox=x=0:y=188:w=iw:h=80:color=black:t=fill:enable='between(t,2,8)',pad=640:360:0:46",
     "640x268", "640:268:0:46"},
    {"pillarbox.mp4", "pad=640:360:80:0", "480x360", "480:360:80:0"},
    {"windowbox.mp4", "pad=640:360:80:44", "480x270", "480:270:80:44"},
};

// Encodes a 10 s, 10 fps test picture of b.size through b.filter. For the letterbox source,
// 640x268 padded at y 46 gives 46+268+46 = 360 lines, which matches its found text. On failure or
// after a two-minute wait it prints the encoder's stderr and returns empty, which initTestCase
// rejects.
QString MakeBoxed(const QString& dir, const Boxed& b) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(b.name));
    QProcess ff;
    ff.start(QStringLiteral(RW_FFMPEG),
             {"-v", "error", "-y", "-f", "lavfi", "-i",
              QStringLiteral("testsrc2=s=%1:d=10:r=10").arg(QString::fromLatin1(b.size)), "-vf",
              QString::fromLatin1(b.filter), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast",
              path});
    if (!ff.waitForFinished(120000) || ff.exitCode() != 0) {
        qWarning() << ff.readAllStandardError();
        return {};
    }
    return path;
}

} // namespace

class TestAutoCrop : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QStringList sources_; // kBoxed, made once

    // Switches of the shipped H.264 profile with the given settings; a failure only warns and
    // yields an empty text, because choice stays default-constructed when ChooseProfileSwitches
    // fails.
    QString profileSwitches(const QStringList& settings) {
        ProfileChoice choice;
        QString error;
        if (!ChooseProfileSwitches(QStringLiteral(RW_PROFILES_DIR "/MP4 - H.264 AAC.cvp"), settings, &choice,
                                   &error))
            qWarning() << error;
        return choice.switches;
    }

    // Run settings shared by the dry run and the real run: the built encoder and prober, outputs
    // under out/, and a .mp4 extension.
    BatchSettings runSettings(const QString& switches) {
        BatchSettings s;
        s.encoderPath = QStringLiteral(RW_FFMPEG);
        s.proberPath = QStringLiteral(RW_PROBER);
        s.outputDir = dir_.path() + QStringLiteral("/out/");
        s.switches = switches;
        s.profileExt = QStringLiteral(".mp4");
        s.renameChosen = [] { return false; };
        return s;
    }

    // One task per source, in sources_ order, so task.row equals the kBoxed index that the run
    // tests use to look up the expected rectangle.
    QVector<BatchTask> tasks(const QString& choice) {
        QVector<BatchTask> out;
        for (const QString& source : sources_) {
            BatchTask task;
            // Assigns only the Task part of the BatchTask; the crop and row fields are set below.
            static_cast<Task&>(task) = AddedTask(source, QString(), QStringLiteral(".mp4"));
            task.crop = choice;
            task.row = int(out.size());
            out << task;
        }
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir().mkpath(dir_.path() + QStringLiteral("/out")));
        for (const Boxed& b : kBoxed) {
            // Made once for every test, in kBoxed order, so sources_[i] pairs with kBoxed[i].
            sources_ << MakeBoxed(dir_.path(), b);
            QVERIFY(!sources_.last().isEmpty());
        }
    }

    // The union of the picture every frame shows, widened to even numbers; black frames left out.
    void cropOfSamples_data() {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<QString>("crop"); // "" for none
        // Bounds 0..639 and 46..313 give 640 columns and 268 lines, starting at 0,46.
        QTest::newRow("letterbox") << Samples{Frame(0, 639, 46, 313), Frame(0, 639, 46, 313)}
                                   << "640:268:0:46";
        // The three darker frames all fall inside the first frame's box, so the union stays
        // 640:268:0:46.
        QTest::newRow("a dark scene keeps the bright scenes' picture")
            << Samples{Frame(0, 639, 46, 313), Frame(200, 440, 126, 233), Frame(180, 460, 120, 240),
                       Frame(190, 450, 100, 250)}
            << "640:268:0:46";
        QTest::newRow("pillarbox only")
            << Samples{Frame(80, 559, 0, 359), Frame(81, 558, 2, 357)} << "480:360:80:0";
        // 81..558 widens to 80..559 (480 columns), and 45..314 widens to 44..315 (272 lines).
        QTest::newRow("windowbox, odd bounds widened, never narrowed")
            << Samples{Frame(81, 558, 45, 314)} << "480:272:80:44";
        QTest::newRow("a fade does not count")
            << Samples{kBlack, Frame(0, 639, 46, 313), kBlack} << "640:268:0:46";
        QTest::newRow("black frames only") << Samples{kBlack, kBlack} << "";
        QTest::newRow("no frames") << Samples{} << "";
        // Bars of 2 and 3 pixels are all too thin, so no crop is made.
        QTest::newRow("bars thinner than 4 pixels stay") << Samples{Frame(2, 637, 3, 356)} << "";
        // The 2-pixel left bar stays while the 46-line bars go.
        QTest::newRow("a thin bar stays beside a thick one")
            << Samples{Frame(2, 639, 46, 313)} << "640:268:0:46";
        // The union of a letterbox frame and a pillarbox frame covers the whole 640x360 frame.
        QTest::newRow("picture reaching every edge in some frame")
            << Samples{Frame(0, 639, 46, 313), Frame(80, 559, 0, 359)} << "";
        // The 1920x1080 sample is left out instead of widening the union.
        QTest::newRow("a frame of another size is passed over")
            << Samples{Frame(0, 639, 46, 313), Frame(0, 1919, 0, 1079, 1920, 1080)} << "640:268:0:46";
        // 10..640 is 631 columns in a 641-wide frame; the end cannot move past column 640, so the
        // start moves to 9, giving 632.
        QTest::newRow("odd frame width: widened at the start")
            << Samples{Frame(10, 640, 46, 313, 641, 360)} << "632:268:9:46";
    }
    void cropOfSamples() {
        QFETCH(Samples, samples);
        QFETCH(QString, crop);
        const std::optional<CropRect> rect = CropOfSamples(samples);
        // No rectangle compares as the empty text.
        QCOMPARE(rect ? rect->text() : QString(), crop);
    }

    // For a 1000 s source: at least ten times, sorted, the first between 20 and 100 s and the last
    // between 900 and 980 s, so neither the very start nor the very end is sampled; a negative
    // duration gives the single time 0.
    void sampleTimes() {
        const QVector<double> times = CropSampleTimes(1000);
        QVERIFY(times.size() >= 10);
        QVERIFY(std::is_sorted(times.begin(), times.end()));
        QVERIFY(times.first() > 20 && times.first() < 100);
        QVERIFY(times.last() < 980 && times.last() > 900);
        QCOMPARE(CropSampleTimes(-1), QVector<double>{0.0});
    }

    // The encoder's console: bounds on one record, the frame's size on the next; a progress record
    // may run into a bounds record.
    void samplesOfRecords() {
        // Four records give two samples. The first pairs bounds 80..559 and 44..313 with the
        // 640x360 size on the next record. The second takes the inverted bounds inside the
        // progress record and the last record's size.
        const QStringList records{
            "[Parsed_cropdetect_0 @ 0x5606] x1:80 x2:559 y1:44 y2:313 w:480 h:270 x:80 y:44 pts:0 t:0.0 "
            "crop=480:270:80:44",
            "[Parsed_showinfo_1 @ 0x5606] n:   0 pts:      0 pts_time:0 fmt:yuv420p sar:1/1 s:640x360 i:P",
            "frame=    1 fps=0.0 q=-0.0 size=N/A time=00:00:00.10 bitrate=N/A speed=5.13x    "
            "[Parsed_cropdetect_0 @ 0x5606] x1:639 x2:0 y1:359 y2:0 w:-638 h:-358 x:640 y:360 "
            "crop=-638:-358:640:360",
            "[Parsed_showinfo_1 @ 0x5606] n:   1 pts:   1024 fmt:yuv420p sar:1/1 s:640x360 i:P",
        };
        const Samples samples = CropSamplesOf(records);
        QCOMPARE(samples.size(), 2);
        QCOMPARE(samples[0].x1, 80);
        QCOMPARE(samples[0].y2, 313);
        QCOMPARE(samples[0].width, 640);
        QVERIFY(samples[0].hasPicture());
        // The second sample's bounds are inverted, so it has no picture.
        QVERIFY(!samples[1].hasPicture());
    }

    void choices_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("choice");
        // Words are trimmed and matched ignoring case, and come back as "None" and "Auto".
        QTest::newRow("none") << "none"
                              << "None";
        QTest::newRow("auto") << " AUTO "
                              << "Auto";
        QTest::newRow("rectangle") << "1920:800:0:140"
                                   << "1920:800:0:140";
        // A zero size, a negative offset, three numbers and filter expressions all give the empty
        // text.
        QTest::newRow("zero width") << "0:800:0:140"
                                    << "";
        QTest::newRow("negative corner") << "1920:800:-2:140"
                                         << "";
        QTest::newRow("three numbers") << "1920:800:0"
                                       << "";
        QTest::newRow("the filter's own words") << "iw:ih-20:0:10"
                                                << "";
    }
    void choices() {
        QFETCH(QString, typed);
        QFETCH(QString, choice);
        QCOMPARE(NormalizeCropChoice(typed), choice);
    }

    // The output grid's row: what it shows, and what a typed text chooses (its own texts read back).
    void gridRow_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("shown");
        // An empty choice shows empty even when a rectangle was found.
        QTest::newRow("as the profile") << ""
                                        << "640:268:0:46"
                                        << "";
        QTest::newRow("none") << "None"
                              << ""
                              << "None";
        QTest::newRow("auto, not measured") << "Auto"
                                            << ""
                                            << "Auto";
        QTest::newRow("auto, found") << "Auto"
                                     << "640:268:0:46"
                                     << "Auto (640:268:0:46)";
        QTest::newRow("auto, nothing to cut") << "Auto"
                                              << "None"
                                              << "Auto (None)";
        QTest::newRow("rectangle") << "320:180:10:20"
                                   << ""
                                   << "320:180:10:20";
    }
    void gridRow() {
        QFETCH(QString, choice);
        QFETCH(QString, found);
        QFETCH(QString, shown);
        QCOMPARE(CropGridText(choice, found), shown);
        // Seeded so the test can see whether CropChoiceOfGrid writes: each shown text reads back
        // as its choice, while a text it does not know returns false and leaves back as it was.
        QString back = QStringLiteral("unchanged");
        QVERIFY(CropChoiceOfGrid(shown, &back));
        QCOMPARE(back, choice);
        QVERIFY(!CropChoiceOfGrid(QStringLiteral("left half"), &back));
        QCOMPARE(back, choice);
    }

    // The crop joins the front of the video chain; the task's choice wins over the profile's.
    void switchesWithCrop_data() {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("result");
        // scale is a chain with no crop; autoScale also carries crop=auto behind the scaling.
        const QString scale = " -c:v libx264 -vf scale=1280x720 -crf 23";
        const QString autoScale = " -c:v libx264 -vf scale=1280x720,crop=auto -crf 23";
        QTest::newRow("profile None, task as the profile") << scale << ""
                                                           << "" << scale;
        // The found rectangle replaces crop=auto and moves to the front of the chain, ahead of
        // scale.
        QTest::newRow("profile Auto, found") << autoScale << ""
                                             << "640:268:0:46"
                                             << " -c:v libx264 -vf crop=640:268:0:46,scale=1280x720 -crf 23";
        // A found None drops crop=auto, leaving the plain chain.
        QTest::newRow("profile Auto, nothing to cut") << autoScale << ""
                                                      << "None" << scale;
        // A task's None wins over the profile's Auto, even with a rectangle found.
        QTest::newRow("profile Auto, task None") << autoScale << "None"
                                                 << "640:268:0:46" << scale;
        QTest::newRow("profile None, task Auto")
            << scale << "Auto"
            << "480:360:80:0"
            << " -c:v libx264 -vf crop=480:360:80:0,scale=1280x720 -crf 23";
        QTest::newRow("task rectangle") << autoScale << "100:50:2:4"
                                        << "640:268:0:46"
                                        << " -c:v libx264 -vf crop=100:50:2:4,scale=1280x720 -crf 23";
        // With no -vf present, one is appended holding the crop alone.
        QTest::newRow("no chain yet") << " -c:v libx264"
                                      << "100:50:2:4"
                                      << ""
                                      << " -c:v libx264 -vf crop=100:50:2:4";
        // Removing the only filter removes the -vf switch as well.
        QTest::newRow("the crop was the chain") << " -c:v libx264 -vf crop=auto"
                                                << ""
                                                << "None"
                                                << " -c:v libx264";
        // A backslash-escaped comma inside pad's arguments is not a filter boundary, so pad stays
        // whole behind the crop.
        QTest::newRow("escaped commas stay") << " -vf pad=max(iw\\,64):max(ih\\,64),crop=auto"
                                             << ""
                                             << "8:8:0:0"
                                             << " -vf crop=8:8:0:0,pad=max(iw\\,64):max(ih\\,64)";
        // With -vn there is no video, so even a task rectangle is dropped, along with crop=auto.
        QTest::newRow("no picture, no crop") << " -vn -vf crop=auto"
                                             << "100:50:2:4"
                                             << ""
                                             << " -vn";
    }
    void switchesWithCrop() {
        QFETCH(QString, switches);
        QFETCH(QString, task);
        QFETCH(QString, found);
        QFETCH(QString, result);
        QCOMPARE(WithCrop(switches, task, found), result);
    }

    // The output check holds a cropped output to the crop's frame, where nothing scales it further.
    void outputCheckHoldsTheFrame_data() {
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QString>("picture"); // the output's, as the prober tells
        QTest::addColumn<QString>("problem");
        const QString original = "crop=640:268:0:46,scale=iw:ih:force_original_aspect_ratio=decrease";
        // A 640:268 crop followed by scaling that keeps the size expects a 640x268 output.
        QTest::newRow("the crop's frame") << original << "640x268" << "";
        // A 641x267 crop read back as 640x266 is accepted: each odd side is one less.
        QTest::newRow("one pixel less for an even size") << "crop=641:267:0:46" << "640x266" << "";
        QTest::newRow("the bars left in")
            << original << "640x360" << "The output's picture is 640x360, not the 640x268 of its crop.";
        // A scale to a fixed size sets the frame itself, so the crop's size is not checked.
        QTest::newRow("scaled to a size: not checked") << "crop=640:268:0:46,scale=1280x720" << "1280x536" << "";
        QTest::newRow("no crop: not checked") << "scale=iw:ih" << "320x240" << "";
        // An output whose size the prober does not report gives no problem.
        QTest::newRow("size unknown") << original << "" << "";
    }
    void outputCheckHoldsTheFrame() {
        QFETCH(QString, filters);
        QFETCH(QString, picture);
        QFETCH(QString, problem);
        const QStringList args{"-y", "-i", "in.mp4", "-c:v", "libx264", "-vf", filters, "out.mp4"};
        const OutputExpectation expected = ExpectedOutput(args, "v:-:h264:", 10, ".mp4");
        const QString streams = "v:-:h264:" + (picture.isEmpty() ? QString() : ":size=" + picture);
        // Compares what the arguments lead the check to expect against a 10 s probe result whose
        // stream text carries the given picture size.
        QCOMPARE(OutputProblem(expected, {"00:00:10.00", {}, streams}, {}), problem);
    }

    void needsMeasure() {
        // A measure is needed when the task follows a profile that says crop=auto, or when the
        // task itself says Auto. It is not needed once a result is known (None here), for a task
        // None, or without video.
        QVERIFY(CropNeedsMeasure("", "", " -vf crop=auto"));
        QVERIFY(CropNeedsMeasure("Auto", "", " -vf scale=iw:ih"));
        QVERIFY(!CropNeedsMeasure("Auto", "None", " -vf scale=iw:ih"));
        QVERIFY(!CropNeedsMeasure("None", "", " -vf crop=auto"));
        QVERIFY(!CropNeedsMeasure("Auto", "", " -vn"));
    }

    // The shipped profile's "Crop" row: None adds nothing, Auto asks for a measure.
    void profileRow() {
        QCOMPARE(ProfileCropChoice(profileSwitches({})), QString());
        QVERIFY(!profileSwitches({}).contains(QLatin1String("crop")));
        QCOMPARE(ProfileCropChoice(profileSwitches({"Crop=Auto"})), kCropAuto);
        // A custom WIDTHxHEIGHT Video Size beside Crop=Auto still leaves the choice Auto.
        QCOMPARE(ProfileCropChoice(profileSwitches({"Crop=Auto", "Video Size=1280x720"})), kCropAuto);
    }

    // The real encoder finds the picture of each source, the dark stretch of the letterboxed one
    // included.
    void measuresSources() {
        // finished carries the source path first and the crop text second.
        AutoCropMeasure measure(QStringLiteral(RW_FFMPEG));
        QSignalSpy found(&measure, &AutoCropMeasure::finished);
        // Sources are measured one after another, each waited for up to a minute before the next
        // starts.
        for (qsizetype i = 0; i < sources_.size(); ++i) {
            measure.start(sources_[i], 10);
            QVERIFY(measure.isRunning());
            QVERIFY(found.wait(60000));
            QCOMPARE(found.last().at(0).toString(), sources_[i]);
            QCOMPARE(found.last().at(1).toString(), QString::fromLatin1(kBoxed[i].found));
        }
        // A source the encoder cannot read crops nothing.
        measure.start(dir_.path() + QStringLiteral("/missing.mp4"), 10);
        QVERIFY(found.wait(60000));
        QCOMPARE(found.last().at(1).toString(), kCropNone);

        // A measure stopped and another begun at once: only the second reports.
        const qsizetype before = found.size();
        measure.start(sources_[1], 10);
        // Stopped straight after it starts, so the pillarbox source's result never arrives; only
        // the letterbox result counts.
        measure.stop();
        QVERIFY(!measure.isRunning());
        measure.start(sources_[0], 10);
        QVERIFY(found.wait(60000));
        QCOMPARE(found.size(), before + 1);
        QCOMPARE(found.last().at(0).toString(), sources_[0]);
        QCOMPARE(found.last().at(1).toString(), QString::fromLatin1(kBoxed[0].found));

        // Sources asked for while a measure lasts wait their turn, each once, in order.
        found.clear();
        // Four calls name two sources and the repeats add nothing, so exactly two results arrive,
        // the letterbox one first, and the measure is idle afterwards.
        measure.start(sources_[0], 10);
        measure.start(sources_[1], 10);
        measure.start(sources_[0], 10);
        measure.start(sources_[1], 10);
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 2, 120000);
        QVERIFY(!measure.isRunning());
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(found.at(i).at(0).toString(), sources_[i]);
            QCOMPARE(found.at(i).at(1).toString(), QString::fromLatin1(kBoxed[i].found));
        }
    }

    // A dry run measures, reports what it found and shows the crop ahead of the scaling.
    void dryRunShowsCrop() {
        RunSession session;
        QSignalSpy planned(&session, &RunSession::taskPlanned);
        QSignalSpy done(&session, &RunSession::planFinished);
        QSignalSpy cropFound(&session, &RunSession::cropFound);
        // The empty task choice follows the profile, whose Crop=Auto makes each task be measured
        // during planning.
        session.plan(runSettings(profileSwitches({"Crop=Auto"})), tasks(QString()));
        QVERIFY(done.wait(120000));
        QCOMPARE(planned.size(), int(sources_.size()));
        QCOMPARE(cropFound.size(), int(sources_.size()));
        for (const QList<QVariant>& args : planned) {
            // taskPlanned carries the row first and the planned command line second; the row
            // indexes kBoxed.
            const int row = args.at(0).toInt();
            QVERIFY2(
                args.at(1).toString().contains(QStringLiteral(" -vf crop=%1,scale=").arg(kBoxed[row].found)),
                qPrintable(args.at(1).toString()));
        }
        // cropFound carries the row and the rectangle found for it.
        for (const QList<QVariant>& args : cropFound)
            QCOMPARE(args.at(1).toString(), QString::fromLatin1(kBoxed[args.at(0).toInt()].found));
    }

    // A run with Auto cuts the bars: each output's frame is the rectangle found; a rectangle typed
    // for the task is the frame of its output.
    void runCrops_data() {
        QTest::addColumn<QString>("choice");
        QTest::newRow("auto") << "Auto";
        QTest::newRow("rectangle") << "320:180:10:20";
    }
    void runCrops() {
        QFETCH(QString, choice);
        RunSession session;
        QSignalSpy finished(&session, &RunSession::finished);
        QSignalSpy taskFinished(&session, &RunSession::taskFinished);
        QVector<BatchTask> list = tasks(choice);
        // For Auto all three sources run; otherwise the list is cut to the first one, the
        // letterbox source.
        list.resize(choice == kCropAuto ? list.size() : 1);
        // Only Speed is set on the profile, whose Crop row stays None, so any cropping comes from
        // the task.
        session.start(runSettings(profileSwitches({"Speed=ultrafast"})), list);
        QVERIFY(finished.wait(300000));
        QCOMPARE(taskFinished.size(), int(list.size()));
        for (const QList<QVariant>& args : taskFinished) {
            const int row = args.at(0).toInt();
            // taskFinished carries the row, the status and, at index 3, the output path.
            QCOMPARE(args.at(1).value<TaskStatus>(), TaskStatus::Complete);
            const QString output = args.at(3).toString();
            // The expected frame is the found rectangle's width and height for Auto, or 320x180
            // for the typed rectangle.
            const QStringList size =
                QString::fromLatin1(choice == kCropAuto ? kBoxed[row].found : "320:180").split(u':');
            QCOMPARE(FfprobeField(output, "stream=width"), size[0]);
            QCOMPARE(FfprobeField(output, "stream=height"), size[1]);
        }
    }
};

QTEST_GUILESS_MAIN(TestAutoCrop)
#include "tst_autocrop.moc"
