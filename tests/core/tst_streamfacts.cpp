// The switches a task adds for its source's tracks, and the rest of what a task fits to its source:
// HDR into 8 bits, square pixels for GIF, surround sound for Opus and its bit rate, a bit rate over a
// quality, the frames' own timing, the tracks' names.

#include "core/arguments/taskswitches.h"
#include "core/probing/streamfacts.h"

#include <QtTest>

namespace {

// Maps the first picture and every sound and subtitle track, each optional through its trailing
// '?', and writes subtitles as MP4 text; the rows below drop or tag tracks against these maps.
const QString kAllMp4 = QStringLiteral(" -map 0:v:0? -map 0:a? -map 0:s? -c:s mov_text");
// Same as kAllMp4, but subtitles go out as ASS and attachments are mapped too; the rows below pair
// it with .mkv outputs.
const QString kAllMkv = QStringLiteral(" -map 0:v:0? -map 0:a? -map 0:s? -c:s ass -map 0:t?");
// Maps picture and sound only, so the subtitles are not this profile's to drop or tag.
const QString kAudioOnlyMaps = QStringLiteral(" -map 0:v:0? -map 0:a?");
// with a frame rate of its own, so that the picture's timing is left as the profile says
const QString kFirst = QStringLiteral(" -vcodec libx264 -acodec aac -r 25");
// The switch expected when a task keeps each frame's own timing; only the rows that show it expect
// it.
const QString kVfr = QStringLiteral(" -fps_mode vfr");

} // namespace

// Each facts item reads as kind:flag:codec:language, with an optional fifth field of
// comma-separated key=value pairs. In these rows the flag is '-' for a plain track, 'b' for a
// bitmap, 't' for text, 'u' for a track that cannot be decoded and 'p' for a still picture; tracks
// are numbered from 0 within each kind.
class TestStreamFacts : public QObject {
    Q_OBJECT
private slots:
    void switchesForTracks_data() {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("added");
        // One picture, an English and a German AAC sound, and three subtitles: s:0 a PGS bitmap,
        // s:1 subrip text and s:2 an undecodable EIA-608.
        const QString mixed =
            "v:-:h264: a:-:aac:eng a:-:aac:deu s:b:hdmv_pgs_subtitle:deu s:t:subrip:fre s:u:eia_608:eng";
        // Empty facts mean nothing is known of the source, so no track is dropped or tagged.
        QTest::newRow("facts unknown") << kAllMp4 << ".mp4"
                                       << ""
                                       << "";
        // kFirst has no maps, so the encoder picks its own tracks and none has to be dropped.
        QTest::newRow("profile keeps the first tracks only") << kFirst << ".mp4" << mixed << "";
        // s:0 (bitmap) and s:2 (undecodable) are left out, while the subrip at s:1 stays and
        // becomes mov_text.
        QTest::newRow("MP4: bitmap and undecodable subtitles left out")
            << kAllMp4 << ".mp4" << mixed << " -map -0:s:0 -map -0:s:2";
        // s:1 cannot be decoded and s:3 is an xsub bitmap, so both are dropped. The dvd_subtitle
        // at source s:2 is copied, and once s:1 is gone it is output subtitle 1, hence -c:s:1.
        QTest::newRow("MKV copies a bitmap subtitle at its output index")
            << kAllMkv << ".mkv"
            << "v:-:h264: s:t:ass:eng s:u:arib_caption: s:b:dvd_subtitle:deu s:b:xsub:fra"
            << " -map -0:s:1 -c:s:1 copy -map -0:s:3";
        // For MOV, deu is rewritten as ger on audio a:1. fre is rewritten as fra on the subrip,
        // which is source s:1 but output s:0 once the bitmap s:0 is dropped.
        QTest::newRow("MOV: languages it would lose, counted as output tracks")
            << kAllMp4 << ".MOV" << mixed
            << " -metadata:s:a:1 language=ger -map -0:s:0 -metadata:s:s:0 language=fra -map -0:s:2";
        // These languages and the empty one need no rewriting, and mov_text is kept as it is, so
        // nothing is added.
        QTest::newRow("MOV keeps what it can store as it is")
            << kAllMp4 << ".mov"
            << "a:-:aac:eng a:-:aac:fra a:-:aac: s:t:mov_text:ger"
            << "";
        // Only the German sound is tagged, because the subtitles are neither mapped nor dropped by
        // this profile.
        QTest::newRow("audio maps only: subtitles are not the profile's")
            << kAudioOnlyMaps << ".mov" << mixed << " -metadata:s:a:1 language=ger";
        // a:1 cannot be decoded and is dropped, so the German source a:2 becomes output a:1 and
        // gets ger; the French subrip gets fra at s:0.
        QTest::newRow("undecodable sound left out, later languages counted as output tracks")
            << kAllMp4 << ".mov"
            << "v:-:h264: a:-:aac:eng a:u:none:deu:ch=2 a:-:aac:deu s:t:subrip:fre"
            << " -map -0:a:1 -metadata:s:a:1 language=ger -metadata:s:s:0 language=fra";
        // v:0 cannot be decoded and v:1 is a still picture, so v:0 is unmapped and the moving h264
        // at v:2 is mapped instead.
        QTest::newRow("first picture undecodable: the next moving one") << kAllMkv << ".mkv"
                                                                        << "v:u:none: v:p:mjpeg: v:-:h264:"
                                                                        << " -map -0:v:0 -map 0:v:2";
        // With no maps and no sound it can decode, the task turns sound off with -an rather than
        // let the encoder pick the broken track.
        QTest::newRow("the encoder's own pick with no sound it can decode") << kFirst << ".mp4"
                                                                            << "v:-:h264: a:u:none:"
                                                                            << " -an";
        // A decodable sound exists for the encoder to pick, so nothing is added.
        QTest::newRow("the encoder's own pick with one decodable sound") << kFirst << ".mp4"
                                                                         << "v:-:h264: a:u:none: a:-:aac:"
                                                                         << "";
        // MP4 and MOV keep a track's name as its handler's name, where the encoder does not put it.
        QTest::newRow("MP4: names as handler names, counted as output tracks")
            << kAllMp4 << ".mp4"
            << "v:-:h264::title=Picture a:-:aac:eng:title=English a:u:none::title=Lost "
               "a:-:aac:fra:title=Commentaire%20audio s:t:subrip:fre:title=Forc%C3%A9s"
            << " -metadata:s:v:0 handler_name=Picture -metadata:s:a:0 handler_name=English -map -0:a:1 "
               "-metadata:s:a:1 \"handler_name=Commentaire audio\" -metadata:s:s:0 handler_name=Forcés";
        // %22 decodes to a double quote, which is written as a single quote so that it can sit
        // inside the quoted argument.
        QTest::newRow("MKV: names as titles, a double quote made single")
            << kAllMkv << ".mkv"
            << "a:-:aac::title=Director%22s%20cut"
            << " -metadata:s:a:0 \"title=Director's cut\"";
        // The encoder picks the picture and C, the one decodable sound, so only their names are
        // set, each at index 0; B is ignored.
        QTest::newRow("the encoder's own pick: the picture's name and the lone sound's")
            << kFirst << ".mov"
            << "v:-:h264::title=A a:u:none::title=B a:-:aac::title=C"
            << " -metadata:s:v:0 handler_name=A -metadata:s:a:0 handler_name=C";
        // The places of the other tracks would be uncertain.
        for (const char* item : {"s:b:dvd_subtitle", "s:q:x:eng", "S:b:dvd_subtitle:deu", "garbage"})
            QTest::newRow(qPrintable(QStringLiteral("facts with \"%1\" are unknown").arg(item)))
                << kAllMp4 << ".mp4" << QStringLiteral("s:b:dvd_subtitle:deu %1 s:b:xsub:").arg(item) << "";
    }
    // A subtitle the file's reader does not know but a named decoder reads: named before the input
    // and kept as text where the command does so, left out where it does not.
    void decoderNamedBeforeTheInput() {
        // s:1 is unknown to the reader but names subrip as its decoder; s:2 names no decoder.
        const QString facts = QStringLiteral("v:-:h264: s:t:ass:fra s:u:none:eng:dec=subrip s:u:none:");
        // Input subtitle 1, counted among the source's subtitles, is given the subrip decoder
        // before the input.
        QCOMPARE(InputSwitches(facts), QStringLiteral(" -c:s:1 subrip"));
        // as a list saved by an earlier build has it: the decoder that stops the file's reader
        QCOMPARE(InputSwitches(QString(facts).replace("dec=subrip", "dec=webvtt")), QStringLiteral(" -c:s:1 subrip"));
        // Without the fourth argument, s:1 is left out along with s:2.
        QCOMPARE(StreamSwitches(kAllMkv, ".mkv", facts), QStringLiteral(" -map -0:s:1 -map -0:s:2"));
        // Passing true keeps the decoded s:1, so only s:2 is still dropped.
        QCOMPARE(StreamSwitches(kAllMkv, ".mkv", facts, true), QStringLiteral(" -map -0:s:2"));
        // TaskSwitches appends the same piece after the profile's own switches.
        QCOMPARE(TaskSwitches(kAllMkv, ".mkv", facts, true), kAllMkv + " -map -0:s:2");
        // No subtitle needs a named decoder, so nothing goes before the input.
        QCOMPARE(InputSwitches(QStringLiteral("v:-:h264: s:t:webvtt:eng")), QString());
    }

    void switchesForTracks() {
        QFETCH(QString, switches);
        QFETCH(QString, ext);
        QFETCH(QString, facts);
        QFETCH(QString, added);
        // Every row's piece must come out of StreamSwitches alone, and also follow the unchanged
        // profile text in TaskSwitches.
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
        // -vcodec counts as making video, just as -c:v does.
        QTest::newRow("old switch name") << " -vcodec mpeg4"
                                         << "a:-:aac:" << true;
        // -vn drops the picture, so a source with sound only is enough.
        QTest::newRow("picture dropped by the profile") << video + " -vn"
                                                        << "a:-:aac:" << false;
        QTest::newRow("a sound profile") << " -c:a libmp3lame"
                                         << "a:-:aac:" << false;
        QTest::newRow("source with a picture") << video << "v:-:h264: a:-:aac:" << false;
        // A picture that cannot be decoded counts as no picture.
        QTest::newRow("picture that cannot be decoded") << video << "v:u:none: a:-:aac:" << true;
        // When nothing is known, the task is not refused.
        QTest::newRow("facts unknown") << video << "" << false;
        // a file of headers only: nothing to convert, whatever the profile
        QTest::newRow("no frames") << video << "v:-:h264::frames=0 a:-:aac::ch=2,frames=0" << true;
        QTest::newRow("no frames, sound profile") << " -vn -c:a libmp3lame"
                                                  << "a:-:aac::frames=0" << true;
    }
    void missingPicture() {
        QFETCH(QString, switches);
        QFETCH(QString, facts);
        QFETCH(bool, refused);
        // A non-empty reason means the task is refused; the wording of the reason is not checked.
        QCOMPARE(!MissingTrackReason(switches, facts).isEmpty(), refused);
    }

    void factsOfLaterFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("mastering");
        QTest::addColumn<int>("channels");
        // The ten slash-separated mastering numbers, expected back as the same text.
        const QString md = QStringLiteral("13250/34500/7500/3000/34000/16000/15635/16450/10000000/1");
        QTest::newRow("HDR picture") << "v:-:hevc::trc=smpte2084,pri=bt2020,mat=bt2020nc,bits=10,md=" + md +
                                            ",cll=1000/400"
                                     << true << "smpte2084" << 10 << md << 0;
        QTest::newRow("earlier build: nothing known") << "v:-:hevc:" << true << "" << 0 << "" << 0;
        // The unknown key loudness is skipped, and ch=6 is still read.
        QTest::newRow("key of a later build passed over")
            << "a:-:aac::ch=6,loudness=-23" << true << "" << 0 << "" << 6;
        // Values that do not parse leave their facts unknown, but the item itself is kept; md
        // needs ten numbers and here has only three.
        QTest::newRow("value that does not read so is unknown")
            << "v:-:hevc::trc=PQ!,bits=ten,md=1/2/3" << true << "" << 0 << "" << 0;
        // A key without '=' makes the whole text unreadable, giving no facts at all.
        QTest::newRow("item without a value: no facts") << "v:-:hevc::trc" << false << "" << 0 << "" << 0;
        // A sixth colon-separated field also gives no facts.
        QTest::newRow("sixth field: no facts") << "v:-:hevc::bits=8:x" << false << "" << 0 << "" << 0;
    }
    void factsOfLaterFields() {
        QFETCH(QString, text);
        QFETCH(bool, read);
        const QVector<StreamFact> facts = ParseStreamFacts(text);
        QCOMPARE(facts.size(), read ? 1 : 0);
        if (!read)
            return;
        QTEST(facts[0].transfer, "transfer");
        QTEST(facts[0].bits, "bits");
        QTEST(facts[0].mastering, "mastering");
        QTEST(facts[0].channels, "channels");
        // Writing the facts back and reading them again must give equal facts.
        QCOMPARE(ParseStreamFacts(StreamFactsText(facts)), facts);
    }

    // What a task adds to or changes in its profile's switches for the source's picture and sound.
    void fittedToTheSource_data() {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("task");
        // An 8-bit x264 profile with its own -vf chain, which tone mapping must join rather than
        // replace.
        const QString h264 = QStringLiteral(" -c:v libx264 -vf yadif,scale=iw:ih -crf 23 -pix_fmt yuv420p");
        // A 10-bit PQ picture with mastering and content-light levels, plus a six-channel E-AC-3
        // sound that the Opus rows use.
        const QString pq = QStringLiteral("v:-:hevc::trc=smpte2084,pri=bt2020,mat=bt2020nc,bits=10,"
                                          "md=13250/34500/7500/3000/34000/16000/15635/16450/10000000/1,"
                                          "cll=1000/400 a:-:eac3::ch=6");
        const QString hlg = QStringLiteral("v:-:hevc::trc=arib-std-b67,pri=bt2020,mat=bt2020nc,bits=10");
        const QString toBt709 = QStringLiteral(" -color_primaries bt709 -color_trc bt709 -colorspace bt709");
        // A BT.709 8-bit source needs no tone mapping, so only the timing switch is added.
        QTest::newRow("SDR source: only the frames' own timing")
            << h264 << ".mp4"
            << "v:-:h264::trc=bt709,bits=8" << h264 + kVfr;
        // With unknown facts, not even the timing switch is added.
        QTest::newRow("facts unknown") << h264 << ".mp4"
                                       << "" << h264;
        // yuv420p holds 8 bits, so the PQ filter goes first in the existing chain, and BT.709
        // colour tags follow the profile's switches.
        QTest::newRow("PQ into 8 bits: tone-mapped at the head of the profile's chain")
            << h264 << ".mp4" << pq
            << " -c:v libx264 -vf " + ToneMapFilter("smpte2084", "bt2020", "bt2020nc") +
                   ",yadif,scale=iw:ih -crf 23 -pix_fmt yuv420p" + toBt709 + kVfr;
        // The profile has no chain, so a new -vf is appended; this .mpg output gets no timing
        // switch.
        QTest::newRow("HLG without a chain of the profile's: one of its own")
            << " -c:v mpeg2video"
            << ".mpg" << hlg
            << " -c:v mpeg2video -vf " + ToneMapFilter("arib-std-b67", "bt2020", "bt2020nc") + toBt709;
        // md's numbers are paired in order into G, B, R, WP and L, for example G(13250,34500) from
        // the first two, and cll's two numbers become max-cll=1000,400.
        QTest::newRow("PQ kept in 10-bit HEVC, with its levels")
            << " -c:v libx265 -pix_fmt yuv420p10le"
            << ".mp4" << pq
            << " -c:v libx265 -pix_fmt yuv420p10le -x265-params "
               "master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):"
               "max-cll=1000,400" +
                   kVfr;
        // The levels join the existing -x265-params value with ':' rather than adding a second
        // switch.
        QTest::newRow("levels join the profile's own x265 parameters")
            << " -c:v libx265 -x265-params log-level=error -pix_fmt yuv420p10le"
            << ".mkv"
            << "v:-:hevc::trc=smpte2084,bits=10,cll=1000/400"
            << " -c:v libx265 -x265-params log-level=error:max-cll=1000,400 -pix_fmt yuv420p10le" + kVfr;
        // With no pixel format given, libvpx-vp9 keeps the HLG picture, so only the timing switch
        // is added.
        QTest::newRow("no pixel format: an encoder that keeps 10 bits keeps HDR")
            << " -c:v libvpx-vp9"
            << ".webm" << hlg << " -c:v libvpx-vp9" + kVfr;
        // The later yuv420p wins, so the HDR is tone-mapped despite the earlier 10-bit format.
        QTest::newRow("the last pixel format counts")
            << " -c:v libx265 -pix_fmt yuv420p10le -pix_fmt yuv420p"
            << ".mp4" << hlg
            << " -c:v libx265 -pix_fmt yuv420p10le -pix_fmt yuv420p -vf " +
                   ToneMapFilter("arib-std-b67", "bt2020", "bt2020nc") + toBt709 + kVfr;
        // With -vn nothing is added for the picture, not even the timing switch.
        QTest::newRow("picture dropped") << " -c:v libx264 -vn -c:a aac"
                                         << ".m4a" << pq << " -c:v libx264 -vn -c:a aac";
        // The sample aspect is squared first in the chain. The quotes around the chain are gone
        // from the rewritten switch, and the upper-case .GIF still counts as GIF.
        QTest::newRow("GIF: square pixels first, in a quoted chain")
            << " -c:v gif -vf \"scale=320:-1,split[a][b];[a]palettegen[p];[b][p]paletteuse\""
            << ".GIF"
            << "v:-:h264::bits=8"
            << " -c:v gif -vf "
               "scale=iw*sar:ih,setsar=1,scale=320:-1,split[a][b];[a]palettegen[p];[b][p]paletteuse";
        // Padding to at least 64 pixels each way goes last, even with unknown facts; the commas
        // inside max() are escaped with backslashes.
        QTest::newRow("SVT-AV1: small pictures padded at the end of the chain")
            << " -c:v libsvtav1 -vf scale=iw:ih"
            << ".mp4"
            << ""
            << " -c:v libsvtav1 -vf scale=iw:ih,pad=max(iw\\,64):max(ih\\,64):(ow-iw)/2:(oh-ih)/2";
        // The layout list joins the existing -af chain after the volume filter.
        QTest::newRow("Opus: layouts it takes, after the volume")
            << " -c:a libopus -af volume=0.5"
            << ".webm" << pq
            << " -c:a libopus -af volume=0.5,aformat=channel_layouts=7.1|6.1|5.1|5.0|quad|3.0|stereo|mono";
        // The profile's -ac 2 leaves no surround to fit, so no layout list is added.
        QTest::newRow("Opus down-mixed by the profile") << " -c:a libopus -ac 2"
                                                        << ".webm" << pq << " -c:a libopus -ac 2";
        // A set video bit rate removes -crf.
        QTest::newRow("a bit rate over a constant quality") << " -c:v libx264 -b:v 1000k -crf 23 -preset fast"
                                                            << ".mp4"
                                                            << ""
                                                            << " -c:v libx264 -b:v 1000k -preset fast";
        // -b:v 0 counts as no bit rate, so -crf stays.
        QTest::newRow("bit rate 0: the quality counts") << " -c:v libvpx-vp9 -b:v 0 -crf 31"
                                                        << ".webm"
                                                        << ""
                                                        << " -c:v libvpx-vp9 -b:v 0 -crf 31";
        // a frame rate the profile sets is kept; containers that store no frame times get none
        QTest::newRow("a frame rate of the profile's") << " -c:v libx264 -r 30"
                                                       << ".mkv"
                                                       << "v:-:h264:"
                                                       << " -c:v libx264 -r 30";
        // AVI gets no timing switch.
        QTest::newRow("AVI: constant rate") << " -c:v mpeg4"
                                            << ".avi"
                                            << "v:-:h264:"
                                            << " -c:v mpeg4";
        // The sound bit rate of the profile is a stereo figure: scaled by the channels, no less
        // than 320 (AAC) and 256 kb/s (Opus) for 5.1, and only for codecs that carry surround.
        const QString ac3 = QStringLiteral("a:-:ac3::ch=6");
        // 128 kb/s stereo becomes 128000 × 6 / 2 = 384000 for 6 channels, appended after the
        // profile's own figure.
        QTest::newRow("AAC 5.1: three times the stereo figure")
            << " -c:a aac -b:a 128k"
            << ".mp4" << ac3 << " -c:a aac -b:a 128k -b:a 384000";
        // 64000 × 3 = 192000 is below the 320 kb/s floor, so 320000 is used.
        QTest::newRow("AAC 5.1 from a low choice: 320 kb/s")
            << " -c:a aac -b:a 64k"
            << ".mp4" << ac3 << " -c:a aac -b:a 64k -b:a 320000";
        // 192000 is raised to the Opus floor of 256000, and the layout list is added as well.
        QTest::newRow("Opus 5.1 from a low choice: 256 kb/s")
            << " -c:a libopus -b:a 64k"
            << ".webm" << ac3
            << " -c:a libopus -b:a 64k -af aformat=channel_layouts=7.1|6.1|5.1|5.0|quad|3.0|stereo|mono "
               "-b:a 256000";
        // The ch=2 and ch=1 tracks keep the profile's rate. The undecodable a:1 is dropped, so the
        // eight-channel FLAC at source a:2 is output a:1, at 128000 × 8 / 2 = 512000.
        QTest::newRow("every track at the rate of its channels")
            << " -c:a aac -b:a 128k" + kAudioOnlyMaps << ".mkv"
            << "a:-:aac::ch=2 a:u:none::ch=6 a:-:flac::ch=8 a:-:aac::ch=1"
            << " -c:a aac -b:a 128k" + kAudioOnlyMaps + " -b:a:1 512000 -map -0:a:1";
        // With no maps, the rate follows the six-channel track, 96000 × 3 = 288000, and is given
        // without a track index.
        QTest::newRow("the encoder's pick: the track of most channels")
            << " -c:a libvorbis -b:a 96k"
            << ".ogv"
            << "a:-:aac::ch=2 a:-:aac::ch=6"
            << " -c:a libvorbis -b:a 96k -b:a 288000";
        // -ac 2 means the output is stereo, so no scaling is applied.
        QTest::newRow("down-mixed by the profile") << " -c:a aac -b:a 128k -ac 2"
                                                   << ".mp4" << ac3 << " -c:a aac -b:a 128k -ac 2";
        // libmp3lame gets no scaled rate.
        QTest::newRow("MP3 carries no surround") << " -c:a libmp3lame -b:a 128k"
                                                 << ".mp3" << ac3 << " -c:a libmp3lame -b:a 128k";
        QTest::newRow("stereo source") << " -c:a aac -b:a 128k"
                                       << ".mp4"
                                       << "a:-:aac::ch=2"
                                       << " -c:a aac -b:a 128k";
        // With no ch key, the rate is not scaled.
        QTest::newRow("channels unknown") << " -c:a aac -b:a 128k"
                                          << ".mp4"
                                          << "a:-:aac:"
                                          << " -c:a aac -b:a 128k";
    }
    void fittedToTheSource() {
        QFETCH(QString, switches);
        QFETCH(QString, ext);
        QFETCH(QString, facts);
        QFETCH(QString, task);
        QCOMPARE(TaskSwitches(switches, ext, facts), task);
    }

    void pixelFormatBits_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("bits");
        QTest::newRow("yuv420p") << "yuv420p" << 8;
        QTest::newRow("yuv420p10le") << "yuv420p10le" << 10;
        QTest::newRow("yuv444p12") << "yuv444p12" << 12;
        // The 10 comes from the digits after p.
        QTest::newRow("p010le") << "p010le" << 10;
        QTest::newRow("gray16be") << "gray16be" << 16;
        // The 12 in nv12 is not a depth, so 8 is expected.
        QTest::newRow("nv12") << "nv12" << 8;
        // The 8 in pal8 is expected as 8 bits.
        QTest::newRow("pal8") << "pal8" << 8;
    }
    void pixelFormatBits() {
        QFETCH(QString, format);
        QTEST(PixelFormatBits(format), "bits");
    }

    void factsReadAndWriteBack() {
        const QVector<StreamFact> facts =
            ParseStreamFacts(QStringLiteral("v:-:h264: a:-:aac:ENG s:b:dvd_subtitle:deu x:-:b@d:x1z"));
        QCOMPARE(facts.size(), 4);
        QCOMPARE(facts[1].language, QString()); // a tag must be three lower-case letters
        QCOMPARE(facts[2], (StreamFact{u's', u'b', QStringLiteral("dvd_subtitle"), QStringLiteral("deu")}));
        // b@d is not accepted as a codec name, so the item keeps an empty codec.
        QCOMPARE(facts[3].codec, QString());
        // The round trip holds even for the fields emptied while reading.
        QCOMPARE(ParseStreamFacts(StreamFactsText(facts)), facts);
        // a name of any characters goes through the text and back
        StreamFact named{u'a', u'-', QStringLiteral("aac"), QStringLiteral("fra")};
        // Comma, colon and percent are the facts text's separators and escape character, so the
        // title must be encoded to survive.
        named.title = QStringLiteral("Commentaire, 5.1: \u00e9t\u00e9 100%");
        named.channels = 6;
        QCOMPARE(ParseStreamFacts(StreamFactsText({named})), QVector<StreamFact>{named});
    }
};

QTEST_GUILESS_MAIN(TestStreamFacts)
#include "tst_streamfacts.moc"
