// The INI store: every look-up must answer as the plain definition does (the text joined, lower-cased
// and searched anew for each key), writes must land where that definition puts them, a value written
// must read back, and what Close writes must read back as the same lines. A file that is not text
// must never be written over.

#include "fuzzsupport.h"

#include "core/files/newinifile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>

namespace {

QString lower(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    }
    return out;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' || text.at(i) == u'\n') {
            lines.append(text.mid(start, i - start));
            if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// The definition, kept deliberately naive.
struct Plain {
    QStringList lines;

    int headerLine(const QString& section) const {
        const QString head = lower(QLatin1Char('[') + section + QLatin1Char(']'));
        for (int i = 0; i < lines.size(); ++i) {
            if (lower(lines.at(i)).contains(head))
                return i;
        }
        return -1;
    }
    QStringList body(const QString& section, int* header) const {
        const QString original = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        const QString text = lower(original);
        const QString head = lower(QLatin1Char('[') + section + QLatin1Char(']'));
        const qsizetype at = text.indexOf(head);
        *header = at < 0 ? -1 : headerLine(section);
        if (at < 0)
            return {};
        const qsizetype from = at + head.size();
        qsizetype to = text.indexOf(QLatin1Char('['), from);
        if (to < 0)
            to = text.size();
        return splitLines(original.mid(from, to - from));
    }
    int keyLine(const QStringList& body, const QString& key, qsizetype* valueAt) const {
        const QString needle = lower(key + QLatin1Char('='));
        for (int k = 0; k < body.size(); ++k) {
            const qsizetype pos = lower(body.at(k)).indexOf(needle);
            if (pos >= 0) {
                *valueAt = pos + needle.size();
                return k;
            }
        }
        return -1;
    }
    QString read(const QString& section, const QString& key, const QString& def) const {
        int header = -1;
        const QStringList b = body(section, &header);
        qsizetype at = 0;
        const int k = keyLine(b, key, &at);
        return k < 0 ? def : b.at(k).mid(at);
    }
    void write(const QString& section, const QString& key, const QString& value) {
        const QString entry = key + QLatin1Char('=') + value;
        int header = -1;
        const QStringList b = body(section, &header);
        if (header < 0) {
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
            return;
        }
        qsizetype at = 0;
        const int k = keyLine(b, key, &at);
        if (k < 0) {
            lines.insert(header + 1, entry);
        } else if (k == 0) {
            QString& line = lines[header];
            const QString head = lower(QLatin1Char('[') + section + QLatin1Char(']'));
            line = line.left(lower(line).indexOf(head) + head.size()) + entry;
        } else {
            lines[header + k] = entry;
        }
    }
};

// Names to look up, taken from the text itself so that they are found: what stands between "[" and
// "]", what stands before an "=", pieces of those, and a few fixed ones.
void namesFrom(const QStringList& lines, quint8 pick, QStringList* sections, QStringList* keys) {
    *sections = {QStringLiteral("Main"), QStringLiteral("P")};
    *keys = {QStringLiteral("Para"), QStringLiteral("1"), QStringLiteral("Caption"), QString()};
    for (const QString& line : lines) {
        const qsizetype open = line.indexOf(QLatin1Char('['));
        const qsizetype close = line.indexOf(QLatin1Char(']'), open + 1);
        if (open >= 0 && close > open && sections->size() < 10)
            sections->append(line.mid(open + 1, close - open - 1));
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && keys->size() < 10) {
            keys->append(line.left(eq));
            keys->append(line.mid(eq / 2 + pick % 3, eq - eq / 2));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const quint8 pick = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString path = writeFuzzFile("inifile.ini", bytes);

    TNewInifile ini(path);
    Plain plain{ini.Lines};
    QStringList sections, keys;
    namesFrom(ini.Lines, pick, &sections, &keys);

    const QString def = QStringLiteral("<def>");
    for (const QString& section : sections) {
        int header = -1;
        const QStringList body = plain.body(section, &header);
        for (const QString& key : keys) {
            qsizetype at = 0;
            const int k = plain.keyLine(body, key, &at);
            FUZZ_CHECK(ini.ReadString(section, key, def) == (k < 0 ? def : body.at(k).mid(at)));
            FUZZ_CHECK(ini.ValueExists(section, key) == (k >= 0));
            ini.ReadInteger(section, key, 7);
            ini.ReadBool(section, key, true);
            ini.ReadFloat(section, key, 0.5);
        }
    }
    // Reading never writes.
    FUZZ_CHECK(ini.Close());
    FUZZ_CHECK(fileBytes(path) == bytes);

    // A few writes, each checked against the definition; a value written reads back when neither it
    // nor the names hold what the format cannot store.
    for (int w = 0; w < 3; ++w) {
        const QString section = sections.at((pick + w * 7) % sections.size());
        const QString key = keys.at((pick / 3 + w * 5) % keys.size());
        const QString value = QStringLiteral("v%1").arg(w);
        ini.WriteString(section, key, value);
        plain.write(section, key, value);
        FUZZ_CHECK(ini.Lines == plain.lines);
        const bool storable = !key.isEmpty() && !section.contains(QLatin1Char('[')) &&
                              !section.contains(QLatin1Char(']')) && !key.contains(QLatin1Char('[')) &&
                              !section.contains(QLatin1Char('\n')) && !section.contains(QLatin1Char('\r'));
        const int header = plain.headerLine(section);
        const QString head = lower(QLatin1Char('[') + section + QLatin1Char(']'));
        // A "[" after the header on its own line ends the section there.
        const bool headerAlone =
            header >= 0 && !lower(plain.lines.at(header))
                                .mid(lower(plain.lines.at(header)).indexOf(head) + head.size())
                                .contains(QLatin1Char('['));
        if (storable && headerAlone)
            FUZZ_CHECK(ini.ReadString(section, key, def) == value);
    }

    // What Close writes reads back as the same lines; a file that is not text is left alone.
    const bool written = ini.Close();
    const QByteArray after = fileBytes(path);
    const bool notText =
        bytes.contains('\0') || std::any_of(bytes.cbegin(), bytes.cend(), [](char c) {
            const uchar b = uchar(c);
            return (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\v' && b != '\f') || b == 0x7F;
        });
    if (notText) {
        // Untouched whether or not the writes changed a line; a change is refused with the file's name.
        FUZZ_CHECK(after == bytes);
        if (ini.Lines != TNewInifile(path).Lines) {
            FUZZ_CHECK(!written);
            FUZZ_CHECK(ini.error().startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")));
        }
    } else {
        FUZZ_CHECK(written);
        const TNewInifile back(path);
        FUZZ_CHECK(back.Lines == ini.Lines);
    }
    return 0;
}
