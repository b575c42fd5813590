/*
 * Decides whether a finished output holds what its task asked for. ExpectedOutput turns the
 * encoder's arguments, the source's stream facts and the clip length into an OutputExpectation,
 * and WithMeasuredSource may lower that length to what the source's media covers. OutputProblem
 * compares the expectation with the prober's read-back and returns the first mismatch as a
 * sentence. FallsShortOnly reruns it with the length test off, to tell a short output from one
 * that lacks streams or size.
 */
#include "core/output/outputcheck.h"

#include "core/arguments/autocrop.h"
#include "core/probing/streamfacts.h"
#include "core/text/tasktext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace {

// Counts a video fact only when its kind is not 'p', so such a stream alone does not make a
// picture required.
bool HasMovingPicture(const QVector<StreamFact>& facts) {
    return std::any_of(facts.begin(), facts.end(),
                       [](const StreamFact& f) { return f.type == u'v' && f.kind != u'p'; });
}

// Counts an audio fact only when its kind is not 'u'.
bool HasSound(const QVector<StreamFact>& facts) {
    return std::any_of(facts.begin(), facts.end(),
                       [](const StreamFact& f) { return f.type == u'a' && f.kind != u'u'; });
}

} // namespace

OutputExpectation ExpectedOutput(const QStringList& arguments, const QString& sourceStreams,
                                 double clipSeconds, const QString& profileExt) {
    const QVector<StreamFact> facts = ParseStreamFacts(sourceStreams);
    OutputExpectation expected;
    const bool noVideo = arguments.contains(QLatin1String("-vn"));
    const bool noAudio = arguments.contains(QLatin1String("-an"));
    // Without facts the source is taken to have a picture: a profile for pictures is meant for one,
    // and the encoder fails without one anyway.
    expected.video = !noVideo && (facts.isEmpty() || HasMovingPicture(facts));
    // With no facts HasSound is false, so an undescribed source is never asked for sound.
    expected.audio = !noAudio && HasSound(facts);
    // A clip length of zero or below becomes -1, which makes OutputProblem skip the length test.
    expected.seconds = clipSeconds > 0 ? clipSeconds : -1;
    // Program and transport streams and raw frame sequences carry no index: their readers estimate
    // lengths from timestamps that may jump, and an animation's frame delays round to hundredths.
    static const QStringList estimated = {
        QStringLiteral(".mpg"),  QStringLiteral(".mpeg"), QStringLiteral(".vob"), QStringLiteral(".ts"),
        QStringLiteral(".m2ts"), QStringLiteral(".mts"),  QStringLiteral(".gif"), QStringLiteral(".mp3")};
    expected.lengthIsEstimated = estimated.contains(profileExt.toLower());
    // The crop's size is kept only when a picture is expected; otherwise width stays 0 and the
    // size test is skipped.
    if (const std::optional<CropRect> frame = CroppedFrame(arguments); frame && expected.video) {
        expected.width = frame->w;
        expected.height = frame->h;
    }
    return expected;
}

bool IsOutputWriteError(const QString& record) {
    static const QRegularExpression pattern(
        QStringLiteral("No space left on device|Disk quota exceeded|File too large|Error writing trailer|"
                       "Error closing file|Input/output error|av_interleaved_write_frame\\(\\)"),
        QRegularExpression::CaseInsensitiveOption);
    // The file headers and the indented listings (tags, streams) quote names and tags the user chose,
    // which may hold any words: they never report a failed write.
    if (record.isEmpty() || record.at(0).isSpace() || record.startsWith(QLatin1String("Input #")) ||
        record.startsWith(QLatin1String("Output #")))
        return false;
    return pattern.match(record).hasMatch();
}

QString WriteFailureSentence(const QStringList& errorRecords) {
    const QString all = errorRecords.join(u'\n');
    // A full disk wins over file size when the records report both; anything else gets the general
    // sentence.
    if (all.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive) ||
        all.contains(QLatin1String("Disk quota exceeded"), Qt::CaseInsensitive))
        return QStringLiteral("The output is incomplete: the disk is full.");
    if (all.contains(QLatin1String("File too large"), Qt::CaseInsensitive))
        return QStringLiteral("The output is incomplete: the file system of the output folder does not take "
                              "files this large.");
    return QStringLiteral("The output is incomplete: it could not be written to the disk whole.");
}

double LengthTolerance(double expectedSeconds, bool estimated) {
    // For 60 s this is max(0.5, 1.2) = 1.2 s, or 6 s when estimated; for 10 s the floor gives 0.5
    // s, or 2.5 s.
    const double tolerance = std::max(0.5, 0.02 * expectedSeconds);
    return estimated ? 5 * tolerance : tolerance;
}

QString OutputProblem(const OutputExpectation& expected, const ProbeResult& checked, const QString& error) {
    if (!error.isEmpty())
        return QStringLiteral("The output cannot be read back (%1).").arg(error);
    const QVector<StreamFact> facts = ParseStreamFacts(checked.StreamsText);
    // Here any video fact counts, whatever its kind, unlike in ExpectedOutput.
    const bool video =
        std::any_of(facts.begin(), facts.end(), [](const StreamFact& f) { return f.type == u'v'; });
    const bool audio =
        std::any_of(facts.begin(), facts.end(), [](const StreamFact& f) { return f.type == u'a'; });
    if (!video && !audio)
        return QStringLiteral("The output holds nothing: no picture and no sound.");
    if (expected.video && !video)
        return QStringLiteral("The output holds no video.");
    if (expected.audio && !audio)
        return QStringLiteral("The output holds no sound, though the source has some.");
    // A crop gives the frame its size; an encoder that takes even sizes only may give one pixel less.
    for (const StreamFact& f : facts) {
        // Only the first video fact of a kind other than 'p' with a known width is compared: for a
        // 1280x720 crop, 1279x720 passes and 1278x720 fails.
        if (expected.width > 0 && f.type == u'v' && f.kind != u'p' && f.width > 0) {
            if (std::abs(f.width - expected.width) > 1 || std::abs(f.height - expected.height) > 1)
                return QStringLiteral("The output's picture is %1x%2, not the %3x%4 of its crop.")
                    .arg(f.width)
                    .arg(f.height)
                    .arg(expected.width)
                    .arg(expected.height);
            break;
        }
    }
    const double length = TimeToSeconds(checked.LengthText);
    if (expected.seconds > 0) {
        if (length < 0)
            return QStringLiteral("The output's length cannot be read.");
        // Only a short output fails; one that runs longer than expected is never flagged.
        if (length < expected.seconds - LengthTolerance(expected.seconds, expected.lengthIsEstimated))
            return QStringLiteral("The output is incomplete: it lasts %1 of the %2 it should.")
                .arg(SecondsToTime(length), SecondsToTime(expected.seconds));
    }
    return {};
}

bool FallsShortOnly(const OutputExpectation& expected, const ProbeResult& checked, const QString& error) {
    OutputExpectation anyLength = expected;
    // Setting seconds to -1 turns the length test off, so a problem that then vanishes lies in the
    // length alone; an unreadable length never counts as falling short.
    anyLength.seconds = -1;
    return TimeToSeconds(checked.LengthText) >= 0 && !OutputProblem(expected, checked, error).isEmpty() &&
           OutputProblem(anyLength, checked, error).isEmpty();
}

OutputExpectation WithMeasuredSource(OutputExpectation expected, const ProbeResult& measured,
                                     const QString& error, double clipStart) {
    const double media = TimeToSeconds(measured.LengthText);
    // A read error, no expected length, or a measured length that is not positive (NaN included)
    // leaves the expectation as it is.
    if (!error.isEmpty() || !(media > 0) || expected.seconds <= 0)
        return expected;
    // The length is only ever lowered: media of 100 s, clipStart 30 s and an expected 80 s give 70
    // s, while an expected 60 s stays.
    const double inClip = media - std::max(0.0, clipStart);
    if (inClip > 0 && inClip < expected.seconds)
        expected.seconds = inClip;
    return expected;
}
