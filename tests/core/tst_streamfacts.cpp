// The switches a task adds for its source's tracks when its profile keeps every track.

#include "app/streamfacts.h"

#include <QtTest>

namespace {

const QString kAllMp4 = QStringLiteral(" -map 0:v:0? -map 0:a? -map 0:s? -c:s mov_text");
const QString kAllMkv = QStringLiteral(" -map 0:v:0? -map 0:a? -map 0:s? -c:s ass -map 0:t?");
const QString kAudioOnlyMaps = QStringLiteral(" -map 0:v:0? -map 0:a?");
const QString kFirst = QStringLiteral(" -vcodec libx264 -acodec aac");

} // namespace

class TestStreamFacts : public QObject {
    Q_OBJECT
private slots:
    void switchesForTracks_data() {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("added");
        const QString mixed =
            "v:-:h264: a:-:aac:eng a:-:aac:deu s:b:hdmv_pgs_subtitle:deu s:t:subrip:fre s:u:eia_608:eng";
        QTest::newRow("facts unknown") << kAllMp4 << ".mp4"
                                       << ""
                                       << "";
        QTest::newRow("profile keeps the first tracks only") << kFirst << ".mp4" << mixed << "";
        QTest::newRow("MP4: bitmap and undecodable subtitles left out")
            << kAllMp4 << ".mp4" << mixed << " -map -0:s:0 -map -0:s:2";
        QTest::newRow("MKV copies a bitmap subtitle at its output index")
            << kAllMkv << ".mkv"
            << "v:-:h264: s:t:ass:eng s:u:arib_caption: s:b:dvd_subtitle:deu s:b:xsub:fra"
            << " -map -0:s:1 -c:s:1 copy -map -0:s:3";
        QTest::newRow("MOV: languages it would lose, counted as output tracks")
            << kAllMp4 << ".MOV" << mixed
            << " -metadata:s:a:1 language=ger -map -0:s:0 -metadata:s:s:0 language=fra -map -0:s:2";
        QTest::newRow("MOV keeps what it can store as it is")
            << kAllMp4 << ".mov"
            << "a:-:aac:eng a:-:aac:fra a:-:aac: s:t:mov_text:ger"
            << "";
        QTest::newRow("audio maps only: subtitles are not the profile's")
            << kAudioOnlyMaps << ".mov" << mixed << " -metadata:s:a:1 language=ger";
        // The places of the other tracks would be uncertain.
        for (const char* item : {"s:b:dvd_subtitle", "s:q:x:eng", "S:b:dvd_subtitle:deu", "garbage"})
            QTest::newRow(qPrintable(QStringLiteral("facts with \"%1\" are unknown").arg(item)))
                << kAllMp4 << ".mp4" << QStringLiteral("s:b:dvd_subtitle:deu %1 s:b:xsub:").arg(item) << "";
    }
    void switchesForTracks() {
        QFETCH(QString, switches);
        QFETCH(QString, ext);
        QFETCH(QString, facts);
        QFETCH(QString, added);
        QCOMPARE(StreamSwitches(switches, ext, facts), added);
        QCOMPARE(TaskSwitches(switches, ext, facts), switches + added);
    }

    // A profile that makes video cannot convert a source without a moving picture.
    void missingPicture_data() {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<bool>("refused");
        const QString video = QStringLiteral(" -c:v libx264 -c:a aac");
        QTest::newRow("sound only") << video << "a:-:aac:eng" << true;
        QTest::newRow("sound and a cover picture") << video << "a:-:mp3: v:p:mjpeg:" << true;
        QTest::newRow("old switch name") << " -vcodec mpeg4"
                                         << "a:-:aac:" << true;
        QTest::newRow("picture dropped by the profile") << video + " -vn"
                                                        << "a:-:aac:" << false;
        QTest::newRow("a sound profile") << " -c:a libmp3lame"
                                         << "a:-:aac:" << false;
        QTest::newRow("source with a picture") << video << "v:-:h264: a:-:aac:" << false;
        QTest::newRow("facts unknown") << video << "" << false;
    }
    void missingPicture() {
        QFETCH(QString, switches);
        QFETCH(QString, facts);
        QFETCH(bool, refused);
        QCOMPARE(!MissingTrackReason(switches, facts).isEmpty(), refused);
    }

    void factsReadAndWriteBack() {
        const QVector<StreamFact> facts =
            ParseStreamFacts(QStringLiteral("v:-:h264: a:-:aac:ENG s:b:dvd_subtitle:deu x:-:b@d:x1z"));
        QCOMPARE(facts.size(), 4);
        QCOMPARE(facts[1].language, QString()); // a tag must be three lower-case letters
        QCOMPARE(facts[2], (StreamFact{u's', u'b', QStringLiteral("dvd_subtitle"), QStringLiteral("deu")}));
        QCOMPARE(facts[3].codec, QString());
        QCOMPARE(ParseStreamFacts(StreamFactsText(facts)), facts);
    }
};

QTEST_GUILESS_MAIN(TestStreamFacts)
#include "tst_streamfacts.moc"
