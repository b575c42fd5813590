// The prober's replies as the client reads them, and the requests it writes: any line is parsed or
// refused without a crash, its stream facts make sound switches, and any path travels through a
// request and back in a reply intact; the switches a task fits to those facts stay well formed.

#include "fuzzsupport.h"

#include "app/probeclient.h"
#include "app/streamfacts.h"

#include <QByteArray>

#include <cstdint>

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
