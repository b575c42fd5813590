/*
 * Parses and writes crop choices, turns the encoder's measuring output into a crop rectangle, and
 * rewrites a profile's video filter chain with a task's crop. The free functions form one path:
 * CropSampleTimes picks the times, CropMeasureArguments builds one encoder run per time,
 * CropSamplesOf reads that run's records, and CropOfSamples merges the samples. AutoCropMeasure
 * drives this path with one EncoderProcess. Each run's finish that was not a stop adds its samples
 * and queues next(). next() starts the following run, or computes the rectangle, takes the first
 * waiting source and emits finished. The generation counter, raised by each start, lets a queued
 * next() left by an earlier measure be passed over.
 */
#include "core/arguments/autocrop.h"

#include "core/arguments/taskswitches.h"
#include "core/encoder/encoderprocess.h"

#include <QRegularExpression>

#include <algorithm>

QString CropRect::text() const {
    return QStringLiteral("%1:%2:%3:%4").arg(w).arg(h).arg(x).arg(y);
}

// Each number has 1 to 5 digits, so none is negative and toInt cannot overflow. A zero width or
// height is refused.
std::optional<CropRect> ParseCropRect(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,5}):(\\d{1,5}):(\\d{1,5}):(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const CropRect rect{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                        m.captured(4).toInt()};
    if (rect.w <= 0 || rect.h <= 0)
        return std::nullopt;
    return rect;
}

// A rectangle is written back from its parsed numbers, so " 1920:0800:0:140 " becomes
// "1920:800:0:140".
QString NormalizeCropChoice(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(kCropNone, Qt::CaseInsensitive) == 0)
        return kCropNone;
    if (t.compare(kCropAuto, Qt::CaseInsensitive) == 0)
        return kCropAuto;
    if (const auto rect = ParseCropRect(t))
        return rect->text();
    return {};
}

// Only "Auto" with a non-empty found value is decorated. Any other choice, the empty one included,
// is returned as it is.
QString CropGridText(const QString& choice, const QString& found) {
    if (choice != kCropAuto || found.isEmpty())
        return choice;
    return QStringLiteral("%1 (%2)").arg(kCropAuto, found);
}

// "Auto" is tested before normalizing so that the row's own "Auto (1920:800:0:140)" is taken back
// as kCropAuto. Empty text gives an empty choice and true. Other unrecognised text returns false
// and leaves *choice untouched.
bool CropChoiceOfGrid(const QString& text, QString* choice) {
    const QString t = text.trimmed();
    if (t.startsWith(kCropAuto, Qt::CaseInsensitive)) {
        *choice = kCropAuto;
        return true;
    }
    const QString normal = NormalizeCropChoice(t);
    if (normal.isEmpty() && !t.isEmpty())
        return false;
    *choice = normal;
    return true;
}

namespace {

// Widens [first, last] (inclusive, inside 0..size-1) to a start and length that are multiples of
// multiple, as far as the frame allows.
void RoundOut(int first, int last, int size, int multiple, int* start, int* length) {
    // Example with first 141, last 940, size 1080 and multiple 2: from is 140 and to is min(1080,
    // 942) = 942, so start is 140 and length 802.
    int from = first / multiple * multiple;
    // Odd frame: size 1081, first 140, last 1080 and multiple 2 give to = 1081 and an odd span of
    // 941. from then moves back by 1 to 139, giving length 942.
    int to = std::min(size, (last + 1 + multiple - 1) / multiple * multiple);
    // At the frame's edge a frame of an odd size leaves an odd length: widen at the start instead.
    if ((to - from) % multiple != 0 && from >= multiple)
        from -= multiple - (to - from) % multiple;
    *start = std::max(0, from);
    *length = to - *start;
}

} // namespace

std::optional<CropRect> CropOfSamples(const QVector<CropSample>& samples, int multiple) {
    // A multiple below 1 would divide by zero in RoundOut.
    multiple = std::max(1, multiple);
    int width = 0, height = 0;
    int x1 = 0, x2 = -1, y1 = 0, y2 = -1;
    bool any = false;
    for (const CropSample& s : samples) {
        if (s.width <= 0 || s.height <= 0)
            continue;
        // The first sample with a size fixes the frame size, even a black one. Later samples of
        // another size are skipped.
        if (width == 0) {
            width = s.width;
            height = s.height;
        }
        if (s.width != width || s.height != height || !s.hasPicture())
            continue;
        // The union of every picture seen: never less than any frame shows.
        x1 = any ? std::min(x1, s.x1) : s.x1;
        x2 = any ? std::max(x2, s.x2) : s.x2;
        y1 = any ? std::min(y1, s.y1) : s.y1;
        y2 = any ? std::max(y2, s.y2) : s.y2;
        any = true;
    }
    if (!any)
        return std::nullopt;
    // Clamping keeps the bounds inside the frame and keeps x2 at or after x1, whatever the encoder
    // printed.
    x1 = std::clamp(x1, 0, width - 1);
    y1 = std::clamp(y1, 0, height - 1);
    x2 = std::clamp(x2, x1, width - 1);
    y2 = std::clamp(y2, y1, height - 1);
    // A thin bar stays.
    if (x1 < kMinCropBar)
        x1 = 0;
    // With width 1920 and x2 at 1917, the right bar is 2 pixels wide, below kMinCropBar, so x2
    // goes back to 1919.
    if (width - 1 - x2 < kMinCropBar)
        x2 = width - 1;
    if (y1 < kMinCropBar)
        y1 = 0;
    if (height - 1 - y2 < kMinCropBar)
        y2 = height - 1;
    // Nothing is left to cut.
    if (x1 == 0 && y1 == 0 && x2 == width - 1 && y2 == height - 1)
        return std::nullopt;
    CropRect rect;
    RoundOut(x1, x2, width, multiple, &rect.x, &rect.w);
    RoundOut(y1, y2, height, multiple, &rect.y, &rect.h);
    // Rounding out can still reach the whole frame. With multiple 16, a bar ending at 4 rounds its
    // start back to 0.
    if (rect == CropRect{width, height, 0, 0})
        return std::nullopt;
    return rect;
}

// The negated test also sends a NaN length to the single time 0. Example: length 100 gives a span
// of 96 and times 2 + 9.6 × (i + 0.5), that is 6.8, 16.4 and so on up to 93.2.
QVector<double> CropSampleTimes(double lengthSeconds) {
    if (!(lengthSeconds > 0))
        return {0.0};
    QVector<double> times;
    const double span = lengthSeconds * (1 - 2 * kCropSampleMargin);
    for (int i = 0; i < kCropSampleCount; ++i)
        times << lengthSeconds * kCropSampleMargin + span * (i + 0.5) / kCropSampleCount;
    return times;
}

QStringList CropMeasureArguments(const QString& input, double at) {
    // Seeking before the input is quick; the frames found there are measured one by one ("reset"),
    // and "showinfo" says the size of the frame each was measured in.
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-ss"),
            QString::number(at, 'f', 3),
            QStringLiteral("-i"),
            input,
            QStringLiteral("-an"),
            QStringLiteral("-sn"),
            QStringLiteral("-dn"),
            QStringLiteral("-frames:v"),
            QStringLiteral("2"),
            QStringLiteral("-vf"),
            QStringLiteral("cropdetect=limit=24:round=2:reset=1:skip=0,showinfo"),
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("-")};
}

// pending holds the latest bounds until a showinfo size line completes them. A second bounds line
// replaces the first, and a size line without pending bounds is ignored.
QVector<CropSample> CropSamplesOf(const QStringList& records) {
    // The bounds come before the frame's size; the crop the measuring filter suggests is rounded
    // inwards and is not used.
    static const QRegularExpression bounds(
        QStringLiteral("\\bx1:(-?\\d+) x2:(-?\\d+) y1:(-?\\d+) y2:(-?\\d+)"));
    static const QRegularExpression size(QStringLiteral("Parsed_showinfo.*\\bs:(\\d+)x(\\d+)"));
    QVector<CropSample> samples;
    std::optional<CropSample> pending;
    for (const QString& record : records) {
        if (const QRegularExpressionMatch m = bounds.match(record); m.hasMatch()) {
            CropSample s;
            s.x1 = m.captured(1).toInt();
            s.x2 = m.captured(2).toInt();
            s.y1 = m.captured(3).toInt();
            s.y2 = m.captured(4).toInt();
            pending = s;
        }
        if (const QRegularExpressionMatch m = size.match(record); m.hasMatch() && pending) {
            pending->width = m.captured(1).toInt();
            pending->height = m.captured(2).toInt();
            samples << *pending;
            pending.reset();
        }
    }
    return samples;
}

namespace {

const QStringList kVideoFilter{QStringLiteral("-vf"), QStringLiteral("-filter:v")};
const QRegularExpression kCropItem(QStringLiteral("^crop=(auto|\\d+:\\d+:\\d+:\\d+)$"),
                                   QRegularExpression::CaseInsensitiveOption);

// The filters of a chain, split at the commas that are not escaped.
QStringList ChainItems(const QString& chain) {
    // A backslash keeps the next character with it, so "a\,b,c" gives "a\,b" and "c". An empty
    // chain still yields one empty item, which the callers rely on when they use first().
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const QChar c = chain.at(i);
        if (c == u'\\' && i + 1 < chain.size()) {
            item += c;
            item += chain.at(++i);
        } else if (c == u',') {
            items << item;
            item.clear();
        } else {
            item += c;
        }
    }
    items << item;
    return items;
}

} // namespace

// Only the last -vf or -filter:v counts, and "-vn" anywhere gives nothing. "crop=auto" at the
// front gives nothing because ParseCropRect refuses "auto". "crop=1920:800:0:140,scale=1280:-2"
// gives nothing because the scale sets a size.
std::optional<CropRect> CroppedFrame(const QStringList& arguments) {
    static const QRegularExpression keepsSize(
        QStringLiteral("^(scale=iw:ih(:.*)?|yadif(=.*)?|format=.*|setsar=1)$"));
    const qsizetype at = LastOptionAt(arguments, kVideoFilter);
    if (at < 0 || arguments.contains(QStringLiteral("-vn")))
        return std::nullopt;
    const QStringList items = ChainItems(arguments[at]);
    const QRegularExpressionMatch crop = kCropItem.match(items.first());
    if (!crop.hasMatch())
        return std::nullopt;
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (!keepsSize.match(items[i]).hasMatch())
            return std::nullopt;
    }
    return ParseCropRect(crop.captured(1));
}

// The first crop item anywhere in the chain counts, not only one at its front. Normalizing turns
// "AUTO" into kCropAuto.
QString ProfileCropChoice(const QString& switches) {
    const QStringList args = EncoderProcess::splitSwitches(switches);
    const qsizetype at = LastOptionAt(args, kVideoFilter);
    if (at < 0)
        return {};
    for (const QString& item : ChainItems(args[at])) {
        if (const QRegularExpressionMatch m = kCropItem.match(item); m.hasMatch())
            return NormalizeCropChoice(m.captured(1));
    }
    return {};
}

QString EffectiveCropChoice(const QString& taskChoice, const QString& switches) {
    return taskChoice.isEmpty() ? ProfileCropChoice(switches) : taskChoice;
}

// A measure is needed only when "Auto" holds, nothing was found yet, and the profile keeps video.
bool CropNeedsMeasure(const QString& taskChoice, const QString& found, const QString& switches) {
    return found.isEmpty() && EffectiveCropChoice(taskChoice, switches) == kCropAuto &&
           !EncoderProcess::splitSwitches(switches).contains(QStringLiteral("-vn"));
}

// Example: "-vf crop=auto,scale=1280:-2" with found "1920:800:0:140" gives "-vf
// crop=1920:800:0:140,scale=1280:-2". With found kCropNone no rectangle parses, so the result is
// "-vf scale=1280:-2".
QString WithCrop(const QString& switches, const QString& taskChoice, const QString& found) {
    QStringList args = EncoderProcess::splitSwitches(switches);
    const QString choice = EffectiveCropChoice(taskChoice, switches);
    std::optional<CropRect> rect = ParseCropRect(choice == kCropAuto ? found : choice);
    if (args.contains(QStringLiteral("-vn")))
        rect.reset();
    qsizetype at = LastOptionAt(args, kVideoFilter);
    QStringList items = at < 0 ? QStringList() : ChainItems(args[at]);
    const qsizetype before = items.size();
    items.removeIf([](const QString& item) { return kCropItem.match(item).hasMatch(); });
    // With no crop to add and none removed, the switches come back in their own text, not
    // re-joined.
    if (!rect && items.size() == before)
        return switches;
    if (rect)
        items.prepend(QStringLiteral("crop=") + rect->text());
    // args[at] is the chain, so at - 1 is its option. An emptied chain takes both out, and with no
    // chain at all a new "-vf" is appended.
    if (at < 0) {
        args << kVideoFilter.first() << items.join(u',');
    } else if (items.isEmpty()) {
        args.remove(at - 1, 2);
    } else {
        args[at] = items.join(u',');
    }
    return EncoderProcess::switchText(args);
}

// index points into times. records are the current run's only, cleared before each start. samples
// gather over all runs of one measure.
struct AutoCropMeasure::Impl {
    EncoderProcess process;
    QString input;
    QVector<double> times;
    int index = 0;
    QStringList records;
    QVector<CropSample> samples;
    bool running = false;
    QVector<std::pair<QString, double>> waiting; // sources asked for while a measure lasted
    quint64 generation = 0; // a measure started anew passes over what the earlier one left queued

    explicit Impl(const QString& encoderPath) : process(encoderPath) {}
};

AutoCropMeasure::AutoCropMeasure(const QString& encoderPath, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(encoderPath)) {
    connect(&d->process, &EncoderProcess::record, this, [this](const QString& text) { d->records << text; });
    // A stopped run does not advance index. next() is queued so that the process has ended before
    // it is started again.
    connect(&d->process, &EncoderProcess::finished, this, [this](EncoderProcess::Outcome outcome, int) {
        if (!d->running)
            return;
        // A stopped run is one of an earlier measure: this one begins once it has gone.
        if (outcome != EncoderProcess::Outcome::Stopped) {
            d->samples += CropSamplesOf(d->records);
            ++d->index;
        }
        // The next run starts once this one's process has been put away.
        const quint64 gen = d->generation;
        QMetaObject::invokeMethod(
            this,
            [this, gen] {
                if (d->running && gen == d->generation)
                    next();
            },
            Qt::QueuedConnection);
    });
}

AutoCropMeasure::~AutoCropMeasure() = default;

// While a measure lasts, a source that is the current one or already waiting is not queued twice;
// any other is appended. Starting afresh resets index and samples and raises the generation.
void AutoCropMeasure::start(const QString& input, double lengthSeconds) {
    if (d->running) {
        const bool asked = input == d->input || std::any_of(d->waiting.cbegin(), d->waiting.cend(),
                                                             [&input](const auto& w) { return w.first == input; });
        if (!asked)
            d->waiting.append({input, lengthSeconds});
        return;
    }
    d->running = true;
    ++d->generation;
    d->input = input;
    d->times = CropSampleTimes(lengthSeconds);
    d->index = 0;
    d->samples.clear();
    next();
}

// With running false, the finished handler ignores the end of the stopped run.
void AutoCropMeasure::stop() {
    d->running = false;
    d->waiting.clear();
    d->process.stop();
}

bool AutoCropMeasure::isRunning() const {
    return d->running;
}

// A run still going here is one stopped earlier, and its finish queues next() again. The result
// and input are taken before start() may reuse the state for a waiting source, so finished reports
// the measure that ended. No samples gives kCropNone.
void AutoCropMeasure::next() {
    if (d->process.isRunning())
        return; // the run of a measure stopped before: its end starts this one's
    if (d->index < d->times.size()) {
        d->records.clear();
        d->process.start(CropMeasureArguments(d->input, d->times[d->index]));
        return;
    }
    d->running = false;
    const std::optional<CropRect> rect = CropOfSamples(d->samples);
    const QString input = d->input;
    if (!d->waiting.isEmpty()) {
        const auto [path, length] = d->waiting.takeFirst();
        start(path, length);
    }
    emit finished(input, rect ? rect->text() : kCropNone);
}
