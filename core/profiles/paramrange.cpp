/*
 * Maps a profile parameter, by its name or switch and the encoders the profile picks, to the
 * numbers it accepts, then describes that range for people and turns typed text into the form a
 * grid row shows. RangeOfParameter picks a range from small per-encoder tables through RangeFor.
 * DescribeRange and FitToRange both switch on the range's kind, and FitToRange checks each number
 * with WholeIn. A parameter or encoder not in the tables gives Kind::None, which describes as
 * empty and fits no text.
 */
#include "core/profiles/paramrange.h"

#include <QRegularExpression>

#include <initializer_list>

namespace {

struct CodecRange {
    const char* codec;
    int min;
    int max;
};

// A linear search by exact, case-sensitive codec name: it returns the entry's min and stores its
// max, or returns -1 and leaves *max alone. Every min in the tables is 0 or more, so -1 cannot be
// taken for a real min; "libsvtav1" gives 1 with max 63.
int RangeFor(std::initializer_list<CodecRange> table, const QString& codec, int* max) {
    for (const CodecRange& entry : table) {
        if (codec == QLatin1String(entry.codec)) {
            *max = entry.max;
            return entry.min;
        }
    }
    return -1;
}

ParameterRange Make(ParameterRange::Kind kind, int min, int max) {
    ParameterRange range;
    range.kind = kind;
    range.min = min;
    range.max = max;
    return range;
}

// A whole number of ASCII digits (no sign, no blanks) within [min, max]; -1 otherwise.
int WholeIn(const QString& text, int min, int max) {
    // Nine digits at most keeps toInt within int (999999999 is below 2147483647), so the range
    // test alone decides; "0051" passes and reads as 51.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return -1;
    const int value = text.toInt();
    return value >= min && value <= max ? value : -1;
}

} // namespace

ParameterRange RangeOfParameter(const QString& name, const QString& cmd, const QString& videoCodec,
                                const QString& audioCodec) {
    using Kind = ParameterRange::Kind;
    int max = 0;
    int min = -1;
    // Matched by name and before any switch test, so this range applies whatever cmd the row
    // carries.
    if (name.compare(QLatin1String("Video Size"), Qt::CaseInsensitive) == 0)
        // The scaler takes any size; the encoders that ship take sides from 16 to 8192.
        return Make(Kind::FrameSize, 16, 8192);
    if (cmd == QLatin1String("-crf")) {
        // Constant rate factor, best to smallest.
        min = RangeFor({{"libx264", 0, 51},
                        {"libx265", 0, 51},
                        {"libvpx-vp9", 0, 63},
                        {"libvpx", 0, 63},
                        {"libaom-av1", 0, 63},
                        {"libsvtav1", 1, 63}},
                       videoCodec, &max);
        // A negative min means the encoder is not in the table, including an empty codec name.
        return min < 0 ? ParameterRange{} : Make(Kind::Whole, min, max);
    }
    if (cmd == QLatin1String("-b:v"))
        // Every video encoder takes a target bit rate; below 16 kbps none makes a picture worth seeing.
        return Make(Kind::Kilobits, 16, 100000);
    if (cmd == QLatin1String("-b:a")) {
        // "libmp3lame" gives Kilobits 8 to 320; a codec outside this table, such as a copied
        // stream, gives no range.
        min = RangeFor({{"aac", 8, 512},
                        {"libmp3lame", 8, 320},
                        {"libopus", 6, 510},
                        {"mp2", 32, 384},
                        {"ac3", 32, 640},
                        {"libvorbis", 32, 500},
                        {"wmav2", 24, 384}},
                       audioCodec, &max);
        return min < 0 ? ParameterRange{} : Make(Kind::Kilobits, min, max);
    }
    return {};
}

QString DescribeRange(const ParameterRange& range) {
    switch (range.kind) {
    case ParameterRange::Kind::None:
        break;
    case ParameterRange::Kind::Whole:
        return QStringLiteral("a whole number from %1 to %2").arg(range.min).arg(range.max);
    case ParameterRange::Kind::Kilobits:
        return QStringLiteral("a bit rate in kbps from %1 to %2%3")
            .arg(range.min)
            .arg(range.max)
            .arg(range.max >= 2500 ? QStringLiteral(" (e.g. 2500)") : QString());
    case ParameterRange::Kind::FrameSize:
        return QStringLiteral("WIDTHxHEIGHT, each from %1 to %2").arg(range.min).arg(range.max);
    }
    return {};
}

QString FitToRange(const ParameterRange& range, const QString& text) {
    const QString typed = text.trimmed();
    switch (range.kind) {
    case ParameterRange::Kind::None:
        break;
    case ParameterRange::Kind::Whole:
        if (WholeIn(typed, range.min, range.max) >= 0)
            return QString::number(typed.toInt());
        break;
    case ParameterRange::Kind::Kilobits: {
        // Case is ignored, so "2500", "2500K" and "2500 kbps" all capture "2500" and come back as
        // "2500k"; a number of ten or more digits fails WholeIn.
        static const QRegularExpression rate(QStringLiteral("^([0-9]+)\\s*(k|kbps)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = rate.match(typed);
        const int value = m.hasMatch() ? WholeIn(m.captured(1), range.min, range.max) : -1;
        if (value >= 0)
            return QString::number(value) + u'k';
        break;
    }
    case ParameterRange::Kind::FrameSize: {
        // Only a lowercase 'x' splits, so "1280X720" is one piece and refused; blanks around each
        // side are trimmed, so "1280 x 720" becomes "1280x720".
        const QStringList sides = typed.split(u'x');
        if (sides.size() != 2)
            break;
        const int width = WholeIn(sides[0].trimmed(), range.min, range.max);
        const int height = WholeIn(sides[1].trimmed(), range.min, range.max);
        if (width >= 0 && height >= 0)
            return QStringLiteral("%1x%2").arg(width).arg(height);
        break;
    }
    }
    // Kind::None and every text that does not fit end here; callers read the empty result as a
    // refusal.
    return {};
}
