// The prober's replies as the client reads them, and the requests it writes: any line is parsed or
// refused without a crash, its stream facts make sound switches, a reply to the check of a finished
// output is judged by what it says, and as the read-through of a source it only ever shortens the
// length a task is held to, any path travels through a request and back in a reply intact,
// and the switches a task fits to those facts stay well formed.

#include "fuzzsupport.h"

#include "core/arguments/taskswitches.h"
#include "core/output/outputcheck.h"
#include "core/probing/probeclient.h"
#include "core/probing/streamfacts.h"
#include "core/text/tasktext.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

namespace {

// The reply as the check of a finished output, judged against a few tasks: its verdict follows from
// what the reply says, and an output that passes a longer task passes a shorter one.
void JudgeAsCheck(const ProbeReply& reply) {
    ProbeResult checked;
    checked.LengthText = reply.length;
    checked.SizeText = reply.size;
    checked.StreamsText = reply.streams;
    const QVector<StreamFact> facts = ParseStreamFacts(reply.streams);
    const auto holds = [&facts](char16_t type) {
        return std::any_of(facts.begin(), facts.end(),
                           [type](const StreamFact& f) { return f.type == type; });
    };
    const double length = TimeToSeconds(reply.length);
    const QString output = QStringLiteral("/o/.a.partial-k2m9x0qa");
    const QStringList kinds[] = {
        {}, {QStringLiteral("-an")}, {QStringLiteral("-vn")}, {QStringLiteral("-vn"), QStringLiteral("-an")}};
    for (const QStringList& drop : kinds) {
        for (const char* ext : {".mp4", ".mpg"}) {
            bool passedLonger = false;
            for (const double seconds : {3600.0, 10.0, 1.0, -1.0}) {
                const QStringList arguments = QStringList{"-y", "-i", "/v/in.mkv", "-c:v", "libx264"} + drop +
                                              QStringList{output + ext};
                // The reply's streams stand for the source's as well, and then for none known.
                for (const QString& source : {reply.streams, QString()}) {
                    const OutputExpectation expected =
                        ExpectedOutput(arguments, source, seconds, QLatin1String(ext));
                    const QString problem = OutputProblem(expected, checked, reply.error);
                    if (!reply.error.isEmpty()) {
                        FUZZ_CHECK(problem.startsWith(QLatin1String("The output cannot be read back (")));
                        continue;
                    }
                    // Nothing asked for but a track, and no length: any track will do.
                    if (drop.size() == 2 && seconds < 0)
                        FUZZ_CHECK(problem.isEmpty() == (holds(u'v') || holds(u'a')));
                    if (!problem.isEmpty()) {
                        FUZZ_CHECK(problem.startsWith(QLatin1String("The output")) && problem.endsWith(u'.'));
                        FUZZ_CHECK(!(passedLonger && source == reply.streams));
                        continue;
                    }
                    if (source == reply.streams)
                        passedLonger = true;
                    FUZZ_CHECK(holds(u'v') || holds(u'a'));
                    FUZZ_CHECK(!expected.video || holds(u'v'));
                    FUZZ_CHECK(!expected.audio || holds(u'a'));
                    if (expected.seconds > 0)
                        FUZZ_CHECK(length >= expected.seconds - LengthTolerance(expected.seconds,
                                                                                expected.lengthIsEstimated));
                }
            }
        }
    }
}

// The reply as the read-through of a source whose output fell short: the length it sets a task is
// never more than the task's own and stays above zero, the tracks asked for stay as they were, and
// only a shortfall is what sends a check to the source.
void JudgeAsSourceMeasure(const ProbeReply& reply) {
    ProbeResult measured;
    measured.LengthText = reply.length;
    measured.StreamsText = reply.streams;
    const QStringList arguments{"-y", "-i", "/v/in.mkv", "-c:v", "libx264", "/o/.a.partial-k2m9x0qa.mp4"};
    for (const double seconds : {3600.0, 10.0, 1.0, -1.0}) {
        const OutputExpectation expected =
            ExpectedOutput(arguments, reply.streams, seconds, QStringLiteral(".mp4"));
        if (FallsShortOnly(expected, measured, reply.error))
            FUZZ_CHECK(OutputProblem(expected, measured, reply.error)
                           .startsWith(QLatin1String("The output is incomplete: it lasts ")));
        for (const double clipStart : {0.0, 2.0, 1e9}) {
            const OutputExpectation held = WithMeasuredSource(expected, measured, reply.error, clipStart);
            FUZZ_CHECK(held.video == expected.video && held.audio == expected.audio &&
                       held.lengthIsEstimated == expected.lengthIsEstimated);
            if (expected.seconds > 0)
                FUZZ_CHECK(held.seconds > 0 && held.seconds <= expected.seconds);
            else
                FUZZ_CHECK(held.seconds == expected.seconds);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Whatever a broken or hostile prober prints.
    if (const std::optional<ProbeReply> reply = ParseProbeReply(QByteArrayView(bytes))) {
        // A reply that was read names a path that a request can carry again.
        const QByteArray again = EncodeProbeRequest(reply->path);
        FUZZ_CHECK(again.endsWith('\n') && again.count('\n') == 1);
        // Its stream facts read the same once written again, and make switches without a blank in
        // any argument.
        const QVector<StreamFact> facts = ParseStreamFacts(reply->streams);
        FUZZ_CHECK(ParseStreamFacts(StreamFactsText(facts)) == facts);
        for (const char* ext : {".mkv", ".mov", ".mp4"}) {
            const QString extra =
                StreamSwitches(QStringLiteral(" -map 0:a? -map 0:s?"), QLatin1String(ext), reply->streams);
            FUZZ_CHECK(extra.isEmpty() || (extra.startsWith(u' ') && !extra.contains(QLatin1String("  ")) &&
                                           !extra.contains(u'"')));
            // What a task fits to the source (tone-mapping, levels, filters) stays in one chain each.
            const QString task = TaskSwitches(
                QStringLiteral(" -c:v libx265 -vf scale=iw:ih -pix_fmt yuv420p10le -c:a libopus -map 0:a?"),
                QLatin1String(ext), reply->streams);
            FUZZ_CHECK(task.count(QLatin1String(" -vf ")) == 1 && task.count(QLatin1String(" -af ")) == 1 &&
                       !task.contains(QLatin1String("  ")));
        }
        JudgeAsCheck(*reply);
        JudgeAsSourceMeasure(*reply);
    }

    // Any bytes as a path: newlines, blanks, NUL, bytes that are not UTF-8.
    const QByteArray request = EncodeProbeRequest(bytes);
    FUZZ_CHECK(request.endsWith('\n') && request.count('\n') == 1 && !request.contains(' '));
    const QByteArray hex = request.chopped(1);
    const QByteArray reply = "R " + (hex.isEmpty() ? QByteArray("-") : hex) + " - - - -";
    const std::optional<ProbeReply> parsed = ParseProbeReply(QByteArrayView(reply));
    FUZZ_CHECK(parsed.has_value());
    FUZZ_CHECK(parsed->path == bytes);
    FUZZ_CHECK(parsed->length.isEmpty() && parsed->size.isEmpty() && parsed->error.isEmpty() &&
               parsed->streams.isEmpty());
    return 0;
}
