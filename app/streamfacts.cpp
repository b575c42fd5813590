/*
 * Reads the prober's per-stream text into StreamFact values and writes it back, and from those
 * facts and a profile's switches derives two things for a task: a reason to refuse it before any
 * encoder runs, and extra switches appended after the profile's own. MissingTrackReason and
 * StreamSwitches each parse the facts afresh and split the switches with
 * EncoderProcess::splitSwitches, and neither keeps state between calls.
 */
#include "app/streamfacts.h"

#include "app/encoderprocess.h"

#include <QStringList>

namespace {

// A tag counts only when it is exactly three lowercase ASCII letters, so "DEU" or "de" fail and
// ParseStreamFacts clears them instead of rejecting the item.
bool IsLanguageTag(const QString& s) {
    if (s.size() != 3)
        return false;
    for (const QChar c : s) {
        if (c < u'a' || c > u'z')
            return false;
    }
    return true;
}

// Accepts 1 to 64 lowercase letters, digits or underscores; anything else is cleared by the
// caller, so an unreadable codec can never match MkvCarries.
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
    // A tag not in the first column, including one already in the kept form, comes back unchanged,
    // which is how the language lambda in StreamSwitches knows to add nothing.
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

bool MapsAll(const QStringList& args, const QString& which) {
    // Looks for "-map" directly followed by which; the bound i + 1 < size keeps a trailing "-map"
    // from reading past the end.
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == u"-map" && args[i + 1] == which)
            return true;
    }
    return false;
}

} // namespace

QVector<StreamFact> ParseStreamFacts(const QString& text) {
    QVector<StreamFact> facts;
    for (const QString& item : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        // A single malformed item empties the whole result, not just that item.
        if (parts.size() != 4 || parts[0].size() != 1 || parts[1].size() != 1)
            return {};
        StreamFact fact{parts[0][0], parts[1][0], parts[2], parts[3]};
        // '-' is a valid kind, so video and other streams pass with it.
        if (!QStringLiteral("vasdtx").contains(fact.type) || !QStringLiteral("-tbup").contains(fact.kind))
            return {};
        if (!IsCodecName(fact.codec))
            fact.codec.clear();
        if (!IsLanguageTag(fact.language))
            fact.language.clear();
        facts.append(fact);
    }
    return facts;
}

QString StreamFactsText(const QVector<StreamFact>& facts) {
    QStringList items;
    for (const StreamFact& f : facts)
        items << QStringLiteral("%1:%2:%3:%4").arg(f.type, f.kind, f.codec, f.language);
    return items.join(u' ');
}

QString MissingTrackReason(const QString& switches, const QString& facts) {
    const QVector<StreamFact> streams = ParseStreamFacts(facts);
    // Unknown or unparsable facts give no reason, and the task goes to the encoder as usual.
    if (streams.isEmpty())
        return {};
    // One moving video stream, any kind but 'p', is enough; a source whose only video is a cover
    // picture falls through to the checks below.
    for (const StreamFact& f : streams) {
        if (f.type == u'v' && f.kind != u'p')
            return {};
    }
    const QStringList args = EncoderProcess::splitSwitches(switches);
    if (args.contains(QLatin1String("-vn")))
        return {};
    for (const QString& arg : args) {
        if (arg == u"-vcodec" || arg == u"-c:v" || arg == u"-codec:v")
            return QStringLiteral("The source has no picture, and this profile makes video: choose a profile "
                                  "for sound only to convert its sound.");
    }
    return {};
}

QString StreamSwitches(const QString& switches, const QString& profileExt, const QString& facts) {
    if (facts.isEmpty())
        return {};
    const QStringList args = EncoderProcess::splitSwitches(switches);
    const bool allAudio = MapsAll(args, QStringLiteral("0:a?"));
    const bool allSubtitles = MapsAll(args, QStringLiteral("0:s?"));
    if (!allAudio && !allSubtitles)
        return {};
    const bool mov = profileExt.compare(QLatin1String(".mov"), Qt::CaseInsensitive) == 0;
    const bool mkv = profileExt.compare(QLatin1String(".mkv"), Qt::CaseInsensitive) == 0;

    QString out;
    const auto language = [&](const QString& stream, const QString& tag) {
        if (mov && !tag.isEmpty() && MovLanguage(tag) != tag)
            out += QStringLiteral(" -metadata:s:%1 language=%2").arg(stream, MovLanguage(tag));
    };
    int audio = 0, subtitleIn = 0, subtitleOut = 0;
    // subtitleIn counts every source subtitle, subtitleOut only kept ones, so they diverge after a
    // dropped one: for .mov, "s:b:dvd_subtitle:eng s:t:subrip:deu" gives " -map -0:s:0
    // -metadata:s:s:0 language=ger", the kept subrip being output subtitle 0.
    for (const StreamFact& f : ParseStreamFacts(facts)) {
        if (f.type == u'a') {
            if (allAudio)
                language(QStringLiteral("a:%1").arg(audio), f.language);
            ++audio;
        } else if (f.type == u's') {
            if (!allSubtitles)
                continue;
            // Copying needs a bitmap kind, an .mkv profile and a codec MKV carries; a text
            // subtitle gets no codec switch here, and an undecodable 'u' one is dropped like a
            // bitmap.
            const bool copied = f.kind == u'b' && mkv && MkvCarries(f.codec);
            if (f.kind == u't' || copied) {
                if (copied)
                    out += QStringLiteral(" -c:s:%1 copy").arg(subtitleOut);
                language(QStringLiteral("s:%1").arg(subtitleOut), f.language);
                ++subtitleOut;
            } else {
                out += QStringLiteral(" -map -0:s:%1").arg(subtitleIn);
            }
            ++subtitleIn;
        }
    }
    return out;
}
