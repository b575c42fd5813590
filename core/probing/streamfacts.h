#pragma once
// What a source's audio and subtitle tracks are, as the prober reports them, and the switches a
// task adds for them when its profile keeps every track: a bitmap subtitle cannot be turned into a
// text one, so it is copied where the container carries it and left out elsewhere; a subtitle the
// encoder cannot decode is left out; MOV gets each language in the one of its two written forms
// that MOV can store; the tracks keep their names (MP4 and MOV hold a track's name as its handler's
// name). Without facts (a file not probed) nothing is added.

#include <QString>
#include <QVector>

// One stream of a source. The facts after the language are those the prober learnt; a text of an
// earlier build has none of them, and each then stays unknown.
struct StreamFact {
    QChar type;       // 'v' video, 'a' audio, 's' subtitle, 'd' data, 't' attachment, 'x' other
    QChar kind;       // 'u' a video, audio or subtitle stream the encoder cannot decode; subtitles:
                      // 't' text, 'b' bitmap; video: 'p' for an attached picture (a cover), '-' for a
                      // moving one; '-' for the rest
    QString codec;    // the encoder's name for the codec, e.g. "subrip", "dvd_subtitle"
    QString language; // three-letter language tag, empty when none

    QString transfer = {};  // video: colour transfer by the encoder's name ("smpte2084", "arib-std-b67")
    QString primaries = {}; // video: colour primaries ("bt2020")
    QString matrix = {};    // video: colour matrix ("bt2020nc")
    int bits = 0;           // video: bits of a sample, 0 when unknown
    QString mastering = {}; // video: mastering display, "gx/gy/bx/by/rx/ry/wx/wy/max/min" (see the prober)
    QString light = {};     // video: content light level, "largest/frame average" in cd/m2
    int dolbyVision = -1;   // video: the Dolby Vision profile, -1 when none
    int channels = 0;       // audio: channels, 0 when unknown
    QString decoder = {};   // a stream of a codec the file's reader does not know: the decoder that
                            // reads it when named before the input (InputSwitches), e.g. "subrip"
    bool noFrames = false;  // the file holds no frame at all, only its headers
    QString title = {};     // the track's name ("Commentaire"), empty when none
    int width = 0;          // video: the frame's size, 0 when unknown
    int height = 0;

    bool operator==(const StreamFact&) const = default;
    bool isHdr() const { return transfer == u"smpte2084" || transfer == u"arib-std-b67"; }
};

// The prober's text: one "<type>:<kind>:<codec>:<language>[:<facts>]" per stream, in the file's
// order, separated by blanks, facts being "key=value" items joined by commas (trc, pri, mat, bits,
// md, cll, dovi, size, ch, dec, frames, title; title percent-encoded; keys of later builds are passed
// over). A text with an item that does not read so gives no facts at all: the places of the others
// would be uncertain. A codec, language or fact whose value does not read so is left unknown.
QVector<StreamFact> ParseStreamFacts(const QString& text);
QString StreamFactsText(const QVector<StreamFact>& facts);

// The switches (each with its leading blank) added after the profile's switches for a source with
// these facts. Only a profile that maps every audio track ("-map 0:a?") or every subtitle track
// ("-map 0:s?") gets any. A subtitle that only a named decoder reads is kept as text when
// inputDecoders says the command names that decoder before the input (InputSwitches), and left out
// otherwise.
// These switches also leave out every audio, video or subtitle stream the encoder cannot decode, where
// the profile maps all of that type or the first video stream, and drop the sound of a profile that
// lets the encoder pick its tracks when no audio stream can be decoded.
QString StreamSwitches(const QString& switches, const QString& profileExt, const QString& facts,
                       bool inputDecoders = false);

// The switches that go before the input ("-c:s:N subrip"): a decoder for each stream the file's
// reader does not know but a decoder reads. Empty when there is none.
QString InputSwitches(const QString& facts);

// Why a task cannot be converted at all, before any encoder runs: a source that holds no frame (only
// a file's headers), or a profile that makes video (it names a video codec and does not drop the
// picture) given a source without a moving picture it can decode. Empty when nothing is missing or
// the facts are unknown.
QString MissingTrackReason(const QString& switches, const QString& facts);
