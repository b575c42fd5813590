/*
 * Reads and writes the facts text, one space-separated item per stream in the form
 * "type:kind:codec:language" with an optional fifth part of "key=value" items, and turns it into
 * encoder switches. ParseStreamFacts rejects the whole text when any item breaks that form, but
 * only clears a codec, a language or a single fact whose value fails its check. StreamFactsText
 * writes the same form back. MissingTrackReason, InputSwitches and StreamSwitches each parse the
 * facts anew and read the profile's switches through EncoderProcess::splitSwitches, so an empty
 * parse makes all three add nothing.
 */
#include "core/probing/streamfacts.h"

#include "core/encoder/encoderprocess.h"

#include <QStringList>

#include <algorithm>

namespace {

// Exactly three lower-case ASCII letters: "ger" passes, while "GER" and "de" are cleared by the
// parser.
bool IsLanguageTag(const QString& s) {
    if (s.size() != 3)
        return false;
    for (const QChar c : s) {
        if (c < u'a' || c > u'z')
            return false;
    }
    return true;
}

// One to 64 lower-case letters, digits or underscores, so a kept codec can be spliced unquoted
// into a switch such as " -c:s:0 subrip".
bool IsCodecName(const QString& s) {
    if (s.isEmpty() || s.size() > 64)
        return false;
    for (const QChar c : s) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return true;
}

// Twenty languages have two three-letter tags (bibliographic and terminological). A MOV file stores
// languages as the old Macintosh numbers, and the muxer knows only one of the two tags for each, so
// a German track tagged "deu" would come out without a language: each pair is the tag MOV loses and
// the one it keeps. (Maori has a number in neither form.)
QString MovLanguage(const QString& tag) {
    static const char* const kPairs[][2] = {
        {"sqi", "alb"}, {"hye", "arm"}, {"eus", "baq"}, {"mya", "bur"}, {"zho", "chi"},
        {"cze", "ces"}, {"nld", "dut"}, {"fre", "fra"}, {"kat", "geo"}, {"deu", "ger"},
        {"ell", "gre"}, {"isl", "ice"}, {"mkd", "mac"}, {"msa", "may"}, {"fas", "per"},
        {"rum", "ron"}, {"slo", "slk"}, {"bod", "tib"}, {"cym", "wel"},
    };
    // A tag outside the first column comes back unchanged, so callers compare the result with the
    // tag to learn whether MOV needs it rewritten.
    for (const auto& pair : kPairs) {
        if (tag == QLatin1String(pair[0]))
            return QLatin1String(pair[1]);
    }
    return tag;
}

// The bitmap subtitle codecs that MKV carries as they are.
bool MkvCarries(const QString& codec) {
    return codec == u"dvd_subtitle" || codec == u"hdmv_pgs_subtitle" || codec == u"dvb_subtitle";
}

// Only the two adjacent arguments "-map" and which count, so "0:a" does not match "0:a?".
bool MapsAll(const QStringList& args, const QString& which) {
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == u"-map" && args[i + 1] == which)
            return true;
    }
    return false;
}

bool IsColourName(const QString& s) {
    if (s.isEmpty() || s.size() > 32)
        return false;
    for (const QChar c : s) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'))
            return false;
    }
    return true;
}

// count numbers joined by "/", each a plain decimal; empty when the text is not so
QString Numbers(const QString& s, int count) {
    // For example "1000/1" with count 2 is returned whole, while "1000/-1", "1000" or a part of
    // eleven digits gives empty text.
    const QStringList parts = s.split(u'/');
    if (parts.size() != count)
        return {};
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 10)
            return {};
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return {};
        }
    }
    return s;
}

int Number(const QString& s, int low, int high, int unknown) {
    bool ok = false;
    const int n = s.toInt(&ok);
    // toInt alone would accept a sign such as "+5"; the Numbers check lets only plain digits
    // through. Number("5", 1, 32, 0) is 5, and "33" in the same range gives the unknown value 0.
    return ok && n >= low && n <= high && Numbers(s, 1) == s ? n : unknown;
}

// A percent-encoded name, without the control characters and the double quotes that a switch text
// cannot carry.
QString Title(const QString& encoded) {
    // The encoded text is plain ASCII, hence toLatin1. Double quotes become single quotes, and the
    // result is cut to 256 UTF-16 units.
    QString title = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toLatin1()));
    title.replace(u'"', u'\'');
    title.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return title.trimmed().left(256);
}

// The facts after the language; false when an item is not "key=value".
bool ReadFacts(const QString& text, StreamFact& fact) {
    for (const QString& item : text.split(u',')) {
        const qsizetype eq = item.indexOf(u'=');
        // An item without "=" or with an empty key fails the whole stream. A lower-case key that
        // is not known is read and ignored.
        if (eq <= 0)
            return false;
        const QString key = item.left(eq);
        const QString value = item.mid(eq + 1);
        for (const QChar c : key) {
            if (c < u'a' || c > u'z')
                return false;
        }
        // A bad value clears only that one fact, leaving the rest of the item as read.
        if (key == u"trc")
            fact.transfer = IsColourName(value) ? value : QString();
        else if (key == u"pri")
            fact.primaries = IsColourName(value) ? value : QString();
        else if (key == u"mat")
            fact.matrix = IsColourName(value) ? value : QString();
        else if (key == u"bits")
            fact.bits = Number(value, 1, 32, 0);
        else if (key == u"md")
            fact.mastering = Numbers(value, 10);
        else if (key == u"cll")
            fact.light = Numbers(value, 2);
        else if (key == u"dovi")
            fact.dolbyVision = Number(value, 0, 99, -1);
        else if (key == u"ch")
            fact.channels = Number(value, 1, 64, 0);
        else if (key == u"dec")
            fact.decoder = IsCodecName(value) ? value : QString();
        else if (key == u"frames")
            fact.noFrames = value == u"0";
        else if (key == u"title")
            fact.title = Title(value);
        else if (key == u"size" && value.count(u'x') == 1) {
            // "1920x1080" gives 1920 and 1080, while "0x1080" or "1920x0" gives 0 for both,
            // because the two sides are set only together.
            fact.width = Number(value.section(u'x', 0, 0), 1, 65535, 0);
            fact.height = fact.width > 0 ? Number(value.section(u'x', 1, 1), 1, 65535, 0) : 0;
            fact.width = fact.height > 0 ? fact.width : 0;
        }
    }
    return true;
}

QString FactsText(const StreamFact& f) {
    QStringList items;
    // Empty values are left out, and the unknown values 0 for bits and channels and -1 for dovi
    // map to empty, so a parse of the text gives the same defaults back.
    const auto add = [&items](const char* key, const QString& value) {
        if (!value.isEmpty())
            items << QLatin1String(key) + u'=' + value;
    };
    add("trc", f.transfer);
    add("pri", f.primaries);
    add("mat", f.matrix);
    add("bits", f.bits > 0 ? QString::number(f.bits) : QString());
    add("md", f.mastering);
    add("cll", f.light);
    add("dovi", f.dolbyVision >= 0 ? QString::number(f.dolbyVision) : QString());
    add("size", f.width > 0 && f.height > 0 ? QStringLiteral("%1x%2").arg(f.width).arg(f.height) : QString());
    add("ch", f.channels > 0 ? QString::number(f.channels) : QString());
    add("dec", f.decoder);
    add("frames", f.noFrames ? QStringLiteral("0") : QString());
    // Percent-encoding keeps commas, colons and spaces in a title from splitting facts, parts or
    // streams; Title decodes it again on reading.
    add("title", QString::fromLatin1(f.title.toUtf8().toPercentEncoding()));
    return items.join(u',');
}

} // namespace

QVector<StreamFact> ParseStreamFacts(const QString& text) {
    QVector<StreamFact> facts;
    // SkipEmptyParts lets doubled spaces pass, and empty text yields an empty vector.
    for (const QString& item : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        // A single bad item empties the whole result, so callers cannot tell malformed facts from
        // no facts.
        if ((parts.size() != 4 && parts.size() != 5) || parts[0].size() != 1 || parts[1].size() != 1)
            return {};
        StreamFact fact{parts[0][0], parts[1][0], parts[2], parts[3]};
        if (!QStringLiteral("vasdtx").contains(fact.type) || !QStringLiteral("-tbup").contains(fact.kind))
            return {};
        // An unusable codec or language is cleared without rejecting the stream.
        if (!IsCodecName(fact.codec))
            fact.codec.clear();
        if (!IsLanguageTag(fact.language))
            fact.language.clear();
        if (parts.size() == 5 && !ReadFacts(parts[4], fact))
            return {};
        facts.append(fact);
    }
    return facts;
}

QString StreamFactsText(const QVector<StreamFact>& facts) {
    QStringList items;
    for (const StreamFact& f : facts) {
        QString item = QStringLiteral("%1:%2:%3:%4").arg(f.type, f.kind, f.codec, f.language);
        if (const QString more = FactsText(f); !more.isEmpty())
            item += u':' + more;
        items << item;
    }
    return items.join(u' ');
}

QString MissingTrackReason(const QString& switches, const QString& facts) {
    const QVector<StreamFact> streams = ParseStreamFacts(facts);
    if (streams.isEmpty())
        return {};
    // The vector is not empty here, so all_of is true only when every stream has frames=0.
    if (std::all_of(streams.begin(), streams.end(), [](const StreamFact& f) { return f.noFrames; }))
        return QStringLiteral("The source holds no frames, only the description of its tracks (for "
                              "example the first piece of a file sent in pieces): there is nothing to "
                              "convert.");
    // A video stream of kind '-' is a picture, and then nothing is missing.
    for (const StreamFact& f : streams) {
        if (f.type == u'v' && f.kind == u'-')
            return {};
    }
    const QStringList args = EncoderProcess::splitSwitches(switches);
    if (args.contains(QLatin1String("-vn")))
        return {};
    // Only an explicit video codec switch counts as making video; a profile without one gets no
    // reason.
    for (const QString& arg : args) {
        if (arg == u"-vcodec" || arg == u"-c:v" || arg == u"-codec:v")
            return QStringLiteral("The source has no picture, and this profile makes video: choose a profile "
                                  "for sound only to convert its sound.");
    }
    return {};
}

QString InputSwitches(const QString& facts) {
    QString out;
    int subtitle = 0;
    // subtitle counts every subtitle stream, so N in -c:s:N is the stream's place among the
    // source's subtitles: a third subtitle of kind 'u' with decoder "subrip" gives " -c:s:2
    // subrip".
    for (const StreamFact& f : ParseStreamFacts(facts)) {
        if (f.type != u's')
            continue;
        // A task list saved by an earlier build names the WebVTT decoder for MKV's newer WebVTT, the
        // one such track it knew; its blocks hold the cues' text alone, which only the SubRip decoder
        // reads without making the file's reader stop at the first cue.
        const QString decoder = f.decoder == u"webvtt" ? QStringLiteral("subrip") : f.decoder;
        if (f.kind == u'u' && !decoder.isEmpty())
            out += QStringLiteral(" -c:s:%1 %2").arg(subtitle).arg(decoder);
        ++subtitle;
    }
    return out;
}

QString StreamSwitches(const QString& switches, const QString& profileExt, const QString& facts,
                       bool inputDecoders) {
    const QVector<StreamFact> streams = ParseStreamFacts(facts);
    if (streams.isEmpty())
        return {};
    const QStringList args = EncoderProcess::splitSwitches(switches);
    const bool allAudio = MapsAll(args, QStringLiteral("0:a?"));
    const bool allSubtitles = MapsAll(args, QStringLiteral("0:s?"));
    // Only a map of exactly "0:v:0" or "0:v:0?" counts as the profile taking the first video
    // stream.
    const bool firstVideo = MapsAll(args, QStringLiteral("0:v:0?")) || MapsAll(args, QStringLiteral("0:v:0"));
    const bool anyMap = args.contains(QLatin1String("-map"));
    const bool mov = profileExt.compare(QLatin1String(".mov"), Qt::CaseInsensitive) == 0;
    const bool mkv = profileExt.compare(QLatin1String(".mkv"), Qt::CaseInsensitive) == 0;

    QString out;
    // The first video stream cannot be decoded: the first one that can takes its place.
    int video = 0;
    for (const StreamFact& f : streams) {
        if (f.type != u'v')
            continue;
        if (video == 0 && f.kind != u'u')
            break;
        if (video > 0 && f.kind == u'-') {
            if (firstVideo)
                out += QStringLiteral(" -map -0:v:0 -map 0:v:%1").arg(video);
            break;
        }
        ++video;
    }
    const bool anyDecodableAudio = std::any_of(
        streams.begin(), streams.end(), [](const StreamFact& f) { return f.type == u'a' && f.kind != u'u'; });
    // Left to its own choice the encoder may pick a sound it cannot decode, when it has no other.
    if (!anyMap && !anyDecodableAudio && !args.contains(QLatin1String("-an")) &&
        std::any_of(streams.begin(), streams.end(), [](const StreamFact& f) { return f.type == u'a'; }))
        out += QStringLiteral(" -an");

    // MP4 and MOV hold a track's name as its handler's name, and the encoder does not put a title there.
    const bool iso = mov || profileExt.compare(QLatin1String(".mp4"), Qt::CaseInsensitive) == 0 ||
                     profileExt.compare(QLatin1String(".m4v"), Qt::CaseInsensitive) == 0 ||
                     profileExt.compare(QLatin1String(".3gp"), Qt::CaseInsensitive) == 0;
    const auto title = [&](const QString& stream, const QString& name) {
        if (name.isEmpty())
            return;
        // The value and switch go through switchText together, keeping a name with spaces as a
        // single argument.
        const QString value = (iso ? QStringLiteral("handler_name=") : QStringLiteral("title=")) + name;
        out += EncoderProcess::switchText({QStringLiteral("-metadata:s:%1").arg(stream), value});
    };
    const auto language = [&](const QString& stream, const QString& tag) {
        // Only for MOV and only when the tag has a kept partner: "deu" on a:0 adds "
        // -metadata:s:a:0 language=ger".
        if (mov && !tag.isEmpty() && MovLanguage(tag) != tag)
            out += QStringLiteral(" -metadata:s:%1 language=%2").arg(stream, MovLanguage(tag));
    };
    const bool noVideo = args.contains(QLatin1String("-vn"));
    const bool noAudio = args.contains(QLatin1String("-an"));
    // The picture goes out first where the profile maps it or leaves the choice to the encoder; a lone
    // sound the encoder picks is the one it can decode.
    if (!noVideo && (firstVideo || !anyMap)) {
        // The first video stream of kind '-' gives its title to output v:0, which is where the
        // picture goes out.
        for (const StreamFact& f : streams) {
            if (f.type == u'v' && f.kind == u'-') {
                title(QStringLiteral("v:0"), f.title);
                break;
            }
        }
    }
    // Only one decodable sound without maps means the encoder's pick is known, so its title can go
    // on a:0.
    if (!noAudio && !anyMap && std::count_if(streams.begin(), streams.end(), [](const StreamFact& f) {
                                   return f.type == u'a' && f.kind != u'u';
                               }) == 1) {
        for (const StreamFact& f : streams) {
            if (f.type == u'a' && f.kind != u'u')
                title(QStringLiteral("a:0"), f.title);
        }
    }
    // The In counters index the source's streams of a type and the Out counters the ones kept.
    // With audio kinds 'u' then '-', the first is dropped by " -map -0:a:0" and the second's
    // metadata goes to a:0.
    int audioIn = 0, audioOut = 0, subtitleIn = 0, subtitleOut = 0;
    for (const StreamFact& f : streams) {
        if (f.type == u'a') {
            // Sound streams are dropped or described only when the profile maps all of them.
            if (allAudio && f.kind == u'u') {
                out += QStringLiteral(" -map -0:a:%1").arg(audioIn);
            } else if (allAudio) {
                language(QStringLiteral("a:%1").arg(audioOut), f.language);
                if (!noAudio)
                    title(QStringLiteral("a:%1").arg(audioOut), f.title);
                ++audioOut;
            }
            ++audioIn;
        } else if (f.type == u's') {
            if (!allSubtitles)
                continue;
            // A bitmap of kind 'b' is kept only for MKV and only in a codec MKV carries, and it is
            // copied as it is.
            const bool copied = f.kind == u'b' && mkv && MkvCarries(f.codec);
            // A kind 'u' track counts as text only when input decoders are used, which is when
            // InputSwitches names its decoder.
            const bool text = f.kind == u't' || (inputDecoders && f.kind == u'u' && !f.decoder.isEmpty());
            if (text || copied) {
                if (copied)
                    out += QStringLiteral(" -c:s:%1 copy").arg(subtitleOut);
                language(QStringLiteral("s:%1").arg(subtitleOut), f.language);
                title(QStringLiteral("s:%1").arg(subtitleOut), f.title);
                ++subtitleOut;
            } else {
                // Any other subtitle is removed by its input index, which keeps the Out count
                // matching the kept tracks.
                out += QStringLiteral(" -map -0:s:%1").arg(subtitleIn);
            }
            ++subtitleIn;
        }
    }
    return out;
}
