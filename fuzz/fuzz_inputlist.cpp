// A list of inputs handed to the window (a ".tmp" file, by a later start or on the command line): any
// bytes are read as entries without a crash; every entry is one non-empty line, and the entries
// written back one a line (CR LF) read back the same.

#include "fuzzsupport.h"

#include "core/tasks/inputwalk.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList entries = ParseInputList(bytes);
    FUZZ_CHECK(entries.size() <= bytes.count('\n') + 1);
    for (const QString& entry : entries) {
        FUZZ_CHECK(!entry.isEmpty());
        FUZZ_CHECK(!entry.contains(u'\n'));
    }
    // Only one CR before a line's end belongs to the end: an entry may end in another.
    const QStringList again = ParseInputList(entries.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    FUZZ_CHECK(again == entries);
    return 0;
}
