#pragma once
// What a source's audio and subtitle tracks are, as the prober reports them, and the switches a
// task adds for them when its profile keeps every track: a bitmap subtitle cannot be turned into a
// text one, so it is copied where the container carries it and left out elsewhere; a subtitle the
// encoder cannot decode is left out; MOV gets each language in the one of its two written forms
// that MOV can store. Without facts (a file not probed) nothing is added.

#include <QString>
#include <QVector>

// One stream of a source.
struct StreamFact {
    QChar type;       // 'v' video, 'a' audio, 's' subtitle, 'd' data, 't' attachment, 'x' other
    QChar kind;       // subtitles: 't' text, 'b' bitmap, 'u' not decodable here; video: 'p' for an
                      // attached picture (a cover), '-' for a moving one; '-' for the rest
    QString codec;    // the encoder's name for the codec, e.g. "subrip", "dvd_subtitle"
    QString language; // three-letter language tag, empty when none

    bool operator==(const StreamFact&) const = default;
};

// The prober's text: one "<type>:<kind>:<codec>:<language>" per stream, in the file's order,
// separated by blanks. A text with an item that does not read so gives no facts at all: the places of
// the others would be uncertain. A codec or language that does not read so is left empty.
QVector<StreamFact> ParseStreamFacts(const QString& text);
QString StreamFactsText(const QVector<StreamFact>& facts);

// The switches (each with its leading blank) added after the profile's switches for a source with
// these facts. Only a profile that maps every audio track ("-map 0:a?") or every subtitle track
// ("-map 0:s?") gets any.
QString StreamSwitches(const QString& switches, const QString& profileExt, const QString& facts);

// Why a task cannot be converted at all, before any encoder runs: a profile that makes video (it names
// a video codec and does not drop the picture) given a source without a moving picture. Empty when
// nothing is missing or the facts are unknown.
QString MissingTrackReason(const QString& switches, const QString& facts);

// The switches of one task: the profile's and those for its source's tracks.
inline QString TaskSwitches(const QString& switches, const QString& profileExt, const QString& facts) {
    return switches + StreamSwitches(switches, profileExt, facts);
}
