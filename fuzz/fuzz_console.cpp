// The encoder's console text: the record splitter with the progress parser, and the probe cut on the
// whole text. The records must not depend on how the pipe cut the bytes.

#include "fuzzsupport.h"

#include "core/encoder/consolelines.h"
#include "core/encoder/progressparse.h"
#include "core/probing/probe.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>

namespace {

QStringList splitWhole(const QByteArray& text) {
    ConsoleLines lines;
    QStringList records = lines.feed(text);
    records += lines.flush();
    return records;
}

// The same text fed in pieces whose sizes come from seed.
QStringList splitInPieces(const QByteArray& text, quint8 seed) {
    ConsoleLines lines;
    QStringList records;
    qsizetype from = 0;
    quint32 state = seed | 1u;
    while (from < text.size()) {
        state = state * 1103515245u + 12345u;
        const qsizetype piece = qsizetype(state >> 16) % 9; // empty pieces too
        records += lines.feed(text.mid(from, piece));
        from += piece;
    }
    records += lines.flush();
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const quint8 seed = data[0];
    const QByteArray text(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    const QStringList records = splitWhole(text);
    FUZZ_CHECK(splitInPieces(text, seed) == records);
    for (const QString& record : records) {
        FUZZ_CHECK(!record.contains(QLatin1Char('\n')) && !record.contains(QLatin1Char('\r')));
        const std::optional<double> seconds = ProgressSeconds(record);
        if (seconds)
            FUZZ_CHECK(std::isfinite(*seconds));
    }

    // The probe cut looks for the path first; take it from the first record so it is found at times.
    const QString whole = QString::fromUtf8(text);
    const QString path = records.isEmpty() ? QString() : records.first().left(seed % 32);
    const ProbeResult probe = ParseProbeText(whole, path);
    FUZZ_CHECK(probe.LengthText.isEmpty() || whole.contains(probe.LengthText));
    FUZZ_CHECK(probe.SizeText.isEmpty() || whole.contains(probe.SizeText));
    return 0;
}
