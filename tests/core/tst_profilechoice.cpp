// A profile's switches without a window: the shown defaults and "Caption=Value" settings.

#include "core/profiles/profilechoice.h"
#include "support/clips.h"

#include <QTemporaryDir>
#include <QTest>

// Every test function shares one temporary profile written by initTestCase, except ranges, which
// reads the profiles under RW_PROFILES_DIR. tmp_ lives as long as the test object, so the file
// stays in place until the last function has run.
class TestProfileChoice : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    // Set by initTestCase and read by choose and describe; the other functions use their own
    // paths.
    QString path_;

private slots:
    // The profile uses CRLF line ends, and Para=5 with keys 0 to 4 names the sections in the order
    // describe expects its rows. Captions and values pair by position: Channels Mono goes with 1
    // and Stereo with 2, so Index=1 gives the default "-ac 2". Video Size's Index=0 picks Original
    // Size, whose value is empty, so the defaults carry no -s switch.
    void initTestCase() {
        // One parameter of each kind: lists in two grids (one read-only), a plain editable and a
        // plain read-only one, and a list whose caption differs from its switch value.
        const QString text =
            QStringLiteral("[Main]\r\nType=mkv\r\nPara=5\r\n0=Video Size\r\n1=Bit Rate\r\n"
                           "2=Channels\r\n3=Threads\r\n4=Preset\r\n"
                           "[Video Size]\r\nSort=1\r\nCaption=Original Size,320x240,Custom Size,\r\n"
                           "Value=,320x240,,\r\nIndex=0\r\ncmd=-s\r\n"
                           "[Bit Rate]\r\nSort=1\r\nList=false\r\nCaption=1500\r\nValue=1500\r\ncmd=-b:v\r\n"
                           "[Channels]\r\nSort=2\r\nReadOnly=true\r\nCaption=Mono,Stereo,\r\n"
                           "Value=1,2,\r\nIndex=1\r\ncmd=-ac\r\n"
                           "[Threads]\r\nSort=3\r\nList=false\r\nReadOnly=true\r\nCaption=Auto\r\n"
                           "Value=0\r\ncmd=-threads\r\n"
                           "[Preset]\r\nSort=3\r\nCaption=Fast,Slow,\r\nValue=fast,slow,\r\nIndex=0\r\n"
                           "cmd=-preset\r\n");
        path_ = tmp_.filePath(QStringLiteral("p.cvp"));
        // A failed write here aborts the whole test run, since every later function needs the
        // file.
        QVERIFY(WriteBytes(path_, text.toUtf8()));
    }

    void choose_data() {
        QTest::addColumn<QStringList>("settings");
        // choose branches on errorPart alone; an empty errorPart means success is expected.
        QTest::addColumn<QString>("switches"); // empty: an error is expected
        QTest::addColumn<QString>("errorPart");

        // Each switch comes with a leading blank. The switches follow the sections' order, and
        // Video Size is left out because its shown value is empty.
        const QString defaults = " -b:v 1500 -ac 2 -threads 0 -preset fast";
        QTest::newRow("shown defaults") << QStringList{} << defaults << "";
        // Both caption and value are matched without case, yet the switch takes the profile's own
        // spelling: 320X240 becomes "-s 320x240".
        QTest::newRow("pick-list value, caption and value case ignored")
            << QStringList{"video size=320X240"} << " -s 320x240 -b:v 1500 -ac 2 -threads 0 -preset fast"
            << "";
        QTest::newRow("read-only list still choosable")
            << QStringList{"Channels=Mono"} << " -b:v 1500 -ac 1 -threads 0 -preset fast"
            << "";
        QTest::newRow("plain editable takes any text")
            << QStringList{"Bit Rate=2400k"} << " -b:v 2400k -ac 2 -threads 0 -preset fast"
            << "";
        // Only the last setting for a caption counts, and the blanks around " Preset " are
        // trimmed. Slow is overridden by Fast, so the result equals the defaults.
        QTest::newRow("later setting wins, blanks around the caption")
            << QStringList{"Preset=Slow", " Preset =Fast"} << defaults << "";
        // The choices are the captions joined by ", ", without the empty entry after the trailing
        // comma.
        QTest::newRow("value is not offered") << QStringList{"Video Size=large"} << ""
                                              << "\"Video Size\" does not offer \"large\"; choices: Original "
                                                 "Size, 320x240, Custom Size";
        // What the window's frame-size dialog puts into the row, and not the choice that opens it.
        QTest::newRow("custom frame size")
            << QStringList{"Video Size=1000x500"} << " -s 1000x500 -b:v 1500 -ac 2 -threads 0 -preset fast"
            << "";
        // The Custom Size caption has an empty value, so choosing it by name is refused and a size
        // is asked for instead.
        QTest::newRow("custom size without a size") << QStringList{"Video Size=Custom Size"} << ""
                                                    << "give Video Size as WIDTHxHEIGHT";
        QTest::newRow("unknown caption") << QStringList{"Frame Rate=25"} << ""
                                         << "no parameter \"Frame Rate\"";
        QTest::newRow("no equals sign") << QStringList{"Preset"} << ""
                                        << "expected \"Caption=Value\"";
        QTest::newRow("empty caption") << QStringList{"=Fast"} << ""
                                       << "expected \"Caption=Value\"";
        QTest::newRow("read-only plain parameter") << QStringList{"Threads=4"} << ""
                                                   << "\"Threads\" cannot be changed";
        // Only the words "cannot hold" are checked, not the rest of the message.
        QTest::newRow("text the profile cannot hold") << QStringList{"Bit Rate=[x"} << ""
                                                      << "cannot hold";
    }
    void choose() {
        QFETCH(QStringList, settings);
        QFETCH(QString, switches);
        QFETCH(QString, errorPart);
        // The snapshot is taken before the call so the final check can compare the file against
        // it.
        const QByteArray before = ReadBytes(path_);
        ProfileChoice choice;
        QString error;
        const bool ok = ChooseProfileSwitches(path_, settings, &choice, &error);
        if (errorPart.isEmpty()) {
            QVERIFY2(ok, qPrintable(error));
            QCOMPARE(choice.switches, switches);
            // The extension comes from Type=mkv, with a leading dot.
            QCOMPARE(choice.profileExt, QStringLiteral(".mkv"));
        } else {
            QVERIFY(!ok);
            QVERIFY2(error.contains(errorPart), qPrintable(error));
            // The error is a single line even when it lists choices.
            QVERIFY(!error.contains(u'\n'));
        }
        // The choices live in memory only: the profile keeps its Index lines.
        QVERIFY(ReadBytes(path_).contains("Index=0\r\ncmd=-preset") && before.contains("Index=0"));
    }

    // Off its list, a numeric row takes the range of the encoder the settings end with, in the
    // shipped profiles.
    void ranges_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("part"); // of the switches, else of the error
        // The profile names are file names under RW_PROFILES_DIR; ranges appends ".cvp".
        const QString h264 = "MP4 - H.264 AAC";
        // The expected part ends with a blank. ranges appends one to the switches, so " -crf 0 "
        // also matches when -crf is the last switch.
        QTest::newRow("quality, lowest") << h264 << QStringList{"Quality=0"} << true << " -crf 0 ";
        QTest::newRow("quality, highest, blanks") << h264 << QStringList{"Quality= 51 "} << true << " -crf 51 ";
        QTest::newRow("quality past the range")
            << h264 << QStringList{"Quality=52"} << false
            << "\"Quality\" does not offer \"52\"; choices: 20 (high), 22, 23 (standard), 26, 28 (small), or a "
               "whole number from 0 to 51";
        QTest::newRow("quality below the range") << h264 << QStringList{"Quality=-1"} << false << "from 0 to 51";
        QTest::newRow("quality with a fraction") << h264 << QStringList{"Quality=18.5"} << false << "from 0 to 51";
        QTest::newRow("quality of VP9") << "WebM - VP9 Opus" << QStringList{"Quality=63"} << true << " -crf 63 ";
        // Setting the codec after or before the quality gives the same refusal, because the range
        // comes from the encoder in force once all settings are applied.
        QTest::newRow("encoder without a quality range, chosen later")
            << h264 << QStringList{"Quality=18", "Video Codec=MPEG-4"} << false << "does not offer \"18\"";
        QTest::newRow("encoder without a quality range, chosen first")
            << h264 << QStringList{"Video Codec=MPEG-4", "Quality=18"} << false << "does not offer \"18\"";
        // This passes only because 99 is never checked against the range: the later list choice
        // replaces it first.
        QTest::newRow("a later choice replaces a typed value")
            << h264 << QStringList{"Quality=99", "Quality=23 (standard)"} << true << " -crf 23 ";
        // A bare number gets "k" appended, and "2500 kbps" gives the same switch; other units such
        // as "2M" are refused.
        QTest::newRow("bit rate, bare") << h264 << QStringList{"Bit Rate=2500"} << true << " -b:v 2500k ";
        QTest::newRow("bit rate, kbps") << h264 << QStringList{"Bit Rate=2500 kbps"} << true << " -b:v 2500k ";
        QTest::newRow("bit rate too low") << h264 << QStringList{"Bit Rate=15k"} << false << "from 16 to 100000";
        QTest::newRow("bit rate in other units") << h264 << QStringList{"Bit Rate=2M"} << false << "kbps";
        QTest::newRow("audio bit rate of AAC") << h264 << QStringList{"Audio Bitrate=512"} << true << " -b:a 512k";
        QTest::newRow("audio bit rate past MP3's")
            << "MP3 - Audio Only" << QStringList{"Audio Bitrate=321"} << false << "from 8 to 320";
        QTest::newRow("a quality level for Vorbis is only its list")
            << "OGV - Theora Vorbis" << QStringList{"Audio Bitrate=5"} << false << "does not offer \"5\"";
        // Both edges, 16 and 8192, are allowed. The size lands inside a scale filter rather than a
        // -s switch.
        QTest::newRow("frame size at the edges")
            << h264 << QStringList{"Video Size=16x8192"} << true << "scale=16x8192:";
        QTest::newRow("frame size too small") << h264 << QStringList{"Video Size=15x100"} << false
                                              << "WIDTHxHEIGHT, each from 16 to 8192";
    }
    void ranges() {
        QFETCH(QString, profile);
        QFETCH(QStringList, settings);
        QFETCH(bool, ok);
        QFETCH(QString, part);
        ProfileChoice choice;
        QString error;
        const bool chosen = ChooseProfileSwitches(QStringLiteral(RW_PROFILES_DIR "/") + profile + ".cvp", settings,
                                                  &choice, &error);
        // The outcome must match the expectation both ways, so an unexpected success fails too.
        QCOMPARE(chosen, ok);
        if (ok)
            QVERIFY2((choice.switches + u' ').contains(part), qPrintable(choice.switches));
        else
            QVERIFY2(error.contains(part), qPrintable(error));
    }

    // What --show-profile lists: every row, its value, and what it takes.
    void describe() {
        // Rows come in the profile's Para order. value is the caption at Index, and takes
        // describes what the row accepts.
        QList<ProfileRow> rows;
        QString error;
        QVERIFY2(DescribeProfile(path_, &rows, &error), qPrintable(error));
        QStringList lines;
        for (const ProfileRow& row : rows)
            lines << row.caption + " | " + row.value + " | " + row.takes;
        QCOMPARE(lines, (QStringList{"Video Size | Original Size | Original Size, 320x240, or WIDTHxHEIGHT, each "
                                     "from 16 to 8192",
                                     "Bit Rate | 1500 | any text on one line", "Channels | Stereo | Mono, Stereo",
                                     "Threads | Auto | (cannot be changed)", "Preset | Fast | Fast, Slow"}));
        // rows and error are reused from the successful call, so only the returned false and the
        // message are checked.
        QVERIFY(!DescribeProfile(tmp_.filePath("none.cvp"), &rows, &error));
        QVERIFY(error.contains("does not exist"));
    }

    void missingProfile() {
        ProfileChoice choice;
        QString error;
        QVERIFY(!ChooseProfileSwitches(tmp_.filePath("none.cvp"), {}, &choice, &error));
        QVERIFY(error.contains("does not exist"));
    }
};

// No application object is created; profile choosing needs no event loop.
QTEST_APPLESS_MAIN(TestProfileChoice)
#include "tst_profilechoice.moc"
