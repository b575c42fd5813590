#include "core/files/newinifile.h"

#include "core/files/intparse.h"
#include "core/files/ownfile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <QHash>

#include <unordered_map>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Only "A" to "Z" are folded, so positions in the folded text match the original text.
QString asciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
    }
    return out;
}

// Lines of text ended by CR LF, a lone CR or a lone LF; a line end at the very end adds no line.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool fitsEightBits(const QStringList& lines) {
    for (const QString& line : lines) {
        for (const QChar c : line) {
            if (c.unicode() > 0xFF)
                return false;
        }
    }
    return true;
}

QByteArray fileBytes(const QStringList& lines, bool latin1) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += latin1 ? line.toLatin1() : line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

// A decimal number with "." as the decimal separator, blanks allowed around it.
bool parseFloat(const QString& text, double* out) {
    static const QRegularExpression number(
        QStringLiteral(R"(^[ \t]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)[ \t]*$)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok);
    if (!ok)
        return false;
    *out = value;
    return true;
}

} // namespace

namespace {

// Why bytes read from a file cannot be given back whole by the lines made of them: a NUL ends the
// text, and control bytes other than tab and line ends mean the file is no text at all. Empty when
// the file is text.
QString notTextReason(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes.at(i));
        if (b == 0)
            return QStringLiteral("The file holds a NUL byte (byte %1), so it is left as it is.").arg(i);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\v' && b != '\f') || b == 0x7F)
            return QStringLiteral(
                       "The file holds bytes that are not text (0x%1 at byte %2), so it is left as it is.")
                .arg(QString::number(b, 16).rightJustified(2, QLatin1Char('0')))
                .arg(i);
    }
    return {};
}

} // namespace

TNewInifile::TNewInifile(const QString& fileName, qint64 maxBytes) : FileName(fileName) {
    OwnFile::Read read = OwnFile::ReadAtMost(fileName, maxBytes);
    if (read.result == OwnFile::Read::Result::Missing)
        return;
    if (!read.ok()) {
        error_ = QStringLiteral("Cannot read %1: %2").arg(fileName, read.sentence());
        readFailed_ = true;
        return;
    }
    const QByteArray bytes = std::move(read.bytes);
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray text = nul >= 0 ? bytes.left(nul) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(text);
    if (utf8.hasError()) {
        // Not UTF-8 (an older 8-bit file): keep every byte as it is, so rewriting it changes nothing.
        latin1_ = true;
        decoded = QString::fromLatin1(text);
    }
    Lines = splitLines(decoded);
    readLines_ = Lines;
    notText_ = notTextReason(bytes);
    onDisk_ = bytes;
}

TNewInifile::~TNewInifile() = default;

// The look-ups as the format defines them, on the text made anew for every call. Used only while a
// line holds a line break (put there by a write), where the index's line positions do not apply.
namespace legacy {

int headerLine(const QStringList& Lines, const QString& section) {
    const QString header = asciiLower(QLatin1Char('[') + section + QLatin1Char(']'));
    for (int i = 0; i < Lines.size(); ++i) {
        if (asciiLower(Lines.at(i)).contains(header))
            return i;
    }
    return -1;
}

// Body lines of a section; body line k is store line *header + k.
QStringList sectionBody(const QStringList& Lines, const QString& section, int* header) {
    const QString text = asciiLower(Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const QString head = asciiLower(QLatin1Char('[') + section + QLatin1Char(']'));
    const qsizetype at = text.indexOf(head);
    if (at < 0) {
        *header = -1;
        return {};
    }
    *header = headerLine(Lines, section);
    const qsizetype from = at + head.size();
    qsizetype to = text.indexOf(QLatin1Char('['), from);
    if (to < 0)
        to = text.size();
    // The lower-cased text has the same length as the original, so the body can be taken from the
    // original lines by position.
    const QString original = Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return splitLines(original.mid(from, to - from));
}

// First body line holding key + "=" anywhere (letter case ignored); *valueAt is where its value starts.
int keyLine(const QStringList& body, const QString& key, qsizetype* valueAt) {
    const QString needle = asciiLower(key + QLatin1Char('='));
    for (int k = 0; k < body.size(); ++k) {
        const qsizetype pos = asciiLower(body.at(k)).indexOf(needle);
        if (pos >= 0) {
            if (valueAt)
                *valueAt = pos + needle.size();
            return k;
        }
    }
    return -1;
}

} // namespace legacy

// The store's text lower-cased and joined once, with where its lines, its "[" and its section
// headers stand, so a look-up costs about the size of the section it reads, not of the file.
class IniIndex {
public:
    explicit IniIndex(const QStringList& lines);

    // Where a section's body lies: the text from just after the header's "]" up to the next "["
    // (or the end), made of count body lines; body line k is store line line + k.
    struct Body {
        qsizetype from = -1;
        qsizetype to = 0;
        int line = -1;
        int count = 0;
    };
    // A key found in a section: its body line, and where the value starts and ends in that store line.
    struct Entry {
        int k = -1;
        qsizetype valueFrom = 0;
        qsizetype valueTo = 0;
    };

    // False while a line holds a line break; the legacy look-ups serve then.
    bool plain() const { return plain_; }
    // Puts line in the place of store line j, when both are of one length and hold no "[" or line
    // break: the sections stay where they are, only the key tables of the sections around j go.
    // Returns false (nothing changed) otherwise.
    bool replaceLine(int j, const QString& line);
    const Body& body(const QString& section) const;
    Entry find(const QString& section, const QString& key) const;

private:
    struct Section {
        Body body;
        // For one key length L: the first body line where each L characters before an "=" stand.
        QHash<qsizetype, QHash<QStringView, int>> byLength;
    };
    Section& section(const QString& name) const;
    Body locate(const QString& lowered) const;
    int lineOf(qsizetype offset) const;
    // The part of the text that body line k of b is.
    QStringView segment(const Body& b, int k, qsizetype* start) const;
    int scan(const Section& s, const QString& needle, qsizetype* at, qsizetype* start) const;

    QString text_;               // lower-cased, every line followed by CR LF
    QList<qsizetype> lineStart_; // one more than there are lines: the end of the text
    QList<qsizetype> brackets_;  // every "["
    // Each "[name]" (name without "[", "]" or a line break) at its first place in the text.
    QHash<QStringView, qsizetype> headers_;
    // Node-based, so a section stays where it is while others are added.
    mutable std::unordered_map<QString, Section> sections_;
    // The section read last, by the name as given: a profile's keys are read section by section.
    mutable QString lastName_;
    mutable Section* last_ = nullptr;
    mutable QList<Section*> tabled_; // sections that have key tables
    mutable bool spanning_ = false;  // a section name with a line break was looked up: it may span lines
    bool plain_ = true;
};

namespace {

// Bodies of up to this many lines are searched line by line; longer ones get a table per key length.
constexpr int kScanLines = 24;
constexpr qsizetype kLongestIndexedKey = 64;

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

} // namespace

IniIndex::IniIndex(const QStringList& lines) {
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    text_.reserve(size);
    lineStart_.reserve(lines.size() + 1);
    for (const QString& line : lines) {
        if (hasLineBreak(line))
            plain_ = false;
        lineStart_.append(text_.size());
        text_ += asciiLower(line);
        text_ += QLatin1String("\r\n");
    }
    lineStart_.append(text_.size());
    const QChar* data = text_.constData();
    for (qsizetype i = 0; i < text_.size(); ++i) {
        if (data[i] != u'[')
            continue;
        brackets_.append(i);
        // The name ends at the first "]"; a "[" or a line end first means no header starts here.
        qsizetype j = i + 1;
        while (j < text_.size() && data[j] != u']' && data[j] != u'[' && data[j] != u'\r' && data[j] != u'\n')
            ++j;
        if (j < text_.size() && data[j] == u']') {
            const QStringView name(data + i + 1, j - i - 1);
            if (!headers_.contains(name))
                headers_.insert(name, i);
        }
    }
}

int IniIndex::lineOf(qsizetype offset) const {
    return int(std::upper_bound(lineStart_.cbegin(), lineStart_.cend(), offset) - lineStart_.cbegin()) - 1;
}

const IniIndex::Body& IniIndex::body(const QString& name) const {
    return section(name).body;
}

IniIndex::Section& IniIndex::section(const QString& given) const {
    if (last_ && given == lastName_)
        return *last_;
    const QString name = asciiLower(given);
    spanning_ = spanning_ || hasLineBreak(name);
    auto it = sections_.find(name);
    if (it == sections_.end())
        it = sections_.emplace(name, Section{locate(name), {}}).first;
    lastName_ = given;
    last_ = &it->second;
    return *last_;
}

IniIndex::Body IniIndex::locate(const QString& name) const {
    Body b;
    qsizetype at = -1;
    const bool simple =
        !name.contains(QLatin1Char('[')) && !name.contains(QLatin1Char(']')) && !hasLineBreak(name);
    if (simple)
        at = headers_.value(QStringView(name), -1);
    else
        at = text_.indexOf(QLatin1Char('[') + name + QLatin1Char(']'));
    if (at >= 0) {
        b.from = at + name.size() + 2;
        const auto next = std::lower_bound(brackets_.cbegin(), brackets_.cend(), b.from);
        b.to = next == brackets_.cend() ? text_.size() : *next;
        b.line = lineOf(b.from);
        const int lines = int(lineStart_.size()) - 1;
        // Lines ended before the next "[" are whole body lines; the piece of the line holding that
        // "[" is one more when it is not empty.
        const int cut = b.to >= text_.size() ? lines : lineOf(b.to);
        b.count = cut - b.line;
        if (cut < lines && qMax(b.from, lineStart_.at(cut)) < b.to)
            ++b.count;
    }
    return b;
}

QStringView IniIndex::segment(const Body& b, int k, qsizetype* start) const {
    const int line = b.line + k;
    const qsizetype s = qMax(b.from, lineStart_.at(line));
    const qsizetype e = qMin(b.to, lineStart_.at(line + 1) - 2);
    *start = s;
    return QStringView(text_).mid(s, qMax<qsizetype>(0, e - s));
}

int IniIndex::scan(const Section& s, const QString& needle, qsizetype* at, qsizetype* start) const {
    for (int k = 0; k < s.body.count; ++k) {
        const QStringView seg = segment(s.body, k, start);
        *at = seg.indexOf(needle);
        if (*at >= 0)
            return k;
    }
    return -1;
}

IniIndex::Entry IniIndex::find(const QString& section, const QString& key) const {
    Entry entry;
    Section& s = this->section(section);
    if (s.body.from < 0)
        return entry;
    const QString needle = asciiLower(key) + QLatin1Char('=');
    const qsizetype length = key.size();
    qsizetype at = -1;
    qsizetype start = 0;
    int k = -1;
    if (s.body.count <= kScanLines || length == 0 || length > kLongestIndexedKey) {
        k = scan(s, needle, &at, &start);
    } else {
        auto table = s.byLength.find(length);
        if (table == s.byLength.end()) {
            // Every "=" with at least length characters before it on its body line answers the key
            // those characters spell: the containment look-up, answered for all keys at once.
            QHash<QStringView, int> made;
            for (int line = 0; line < s.body.count; ++line) {
                qsizetype segStart = 0;
                const QStringView seg = segment(s.body, line, &segStart);
                for (qsizetype i = seg.indexOf(u'='); i >= 0; i = seg.indexOf(u'=', i + 1)) {
                    if (i >= length) {
                        const QStringView spelled = seg.mid(i - length, length);
                        if (!made.contains(spelled))
                            made.insert(spelled, line);
                    }
                }
            }
            table = s.byLength.insert(length, made);
            tabled_.append(&s);
        }
        k = table->value(QStringView(needle).left(length), -1);
        if (k >= 0)
            at = segment(s.body, k, &start).indexOf(needle);
    }
    if (k < 0)
        return entry;
    const qsizetype lineStart = lineStart_.at(s.body.line + k);
    const QStringView seg = segment(s.body, k, &start);
    entry.k = k;
    entry.valueFrom = start - lineStart + at + needle.size();
    entry.valueTo = start - lineStart + seg.size();
    return entry;
}

bool IniIndex::replaceLine(int j, const QString& line) {
    const qsizetype start = lineStart_.at(j);
    if (spanning_ || line.size() != lineStart_.at(j + 1) - 2 - start || line.contains(QLatin1Char('[')) ||
        hasLineBreak(line) || QStringView(text_).mid(start, line.size()).contains(QLatin1Char('[')))
        return false;
    // In place: the text keeps its buffer, so the views into it stay good.
    QChar* data = text_.data();
    const QString lowered = asciiLower(line);
    std::copy(lowered.cbegin(), lowered.cend(), data + start);
    for (Section* s : std::as_const(tabled_)) {
        if (j >= s->body.line && j < s->body.line + s->body.count)
            s->byLength.clear();
    }
    return true;
}

const IniIndex& TNewInifile::index() const {
    // A copy of Lines shares its data until Lines is changed: other data means other lines.
    if (!index_ || indexedLines_.constData() != Lines.constData() || indexedLines_.size() != Lines.size()) {
        index_ = std::make_unique<IniIndex>(Lines);
        indexedLines_ = Lines;
    }
    return *index_;
}

QString TNewInifile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const IniIndex& ix = index();
    if (!ix.plain()) {
        int header = -1;
        const QStringList body = legacy::sectionBody(Lines, section, &header);
        qsizetype valueAt = 0;
        const int k = legacy::keyLine(body, key, &valueAt);
        return k < 0 ? def : body.at(k).mid(valueAt);
    }
    const IniIndex::Entry e = ix.find(section, key);
    if (e.k < 0)
        return def;
    return Lines.at(ix.body(section).line + e.k).mid(e.valueFrom, e.valueTo - e.valueFrom);
}

bool TNewInifile::ValueExists(const QString& section, const QString& key) const {
    const QString absent = QStringLiteral("\n"); // no value holds a line break
    return ReadString(section, key, absent) != absent;
}

int TNewInifile::ReadInteger(const QString& section, const QString& key, int def) const {
    int value = 0;
    return ParseIntegerText(ReadString(section, key, QString::number(def)), &value) ? value : def;
}

bool TNewInifile::ReadBool(const QString& section, const QString& key, bool def) const {
    const QString text = ReadString(section, key, def ? QStringLiteral("1") : QStringLiteral("0"));
    double number = 0;
    if (parseFloat(text, &number))
        return number != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

double TNewInifile::ReadFloat(const QString& section, const QString& key, double def) const {
    double value = 0;
    return parseFloat(ReadString(section, key, QString::number(def)), &value) ? value : def;
}

void TNewInifile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString entry = key + QLatin1Char('=') + value;
    int header = -1;
    int k = -1;
    if (index().plain() && !hasLineBreak(section)) {
        const IniIndex::Body& b = index_->body(section);
        header = b.line;
        if (header >= 0)
            k = index_->find(section, key).k;
    } else {
        const QStringList body = legacy::sectionBody(Lines, section, &header);
        if (header >= 0)
            k = legacy::keyLine(body, key, nullptr);
    }
    if (header >= 0 && k > 0) {
        // Writing what a line already says changes nothing; a line of the same length and shape is
        // mended in the index instead of making it anew, so saving many choices stays cheap.
        if (Lines.at(header + k) == entry)
            return;
        if (index_ && index().plain() && index_->replaceLine(header + k, entry)) {
            indexedLines_ = QStringList(); // Lines alone holds its data now: changed in place
            Lines[header + k] = entry;
            indexedLines_ = Lines;
            return;
        }
    }
    // Lines is changed below: let go of the index's copy first, so the change needs no copy of all lines.
    index_.reset();
    indexedLines_ = QStringList();
    if (header < 0) {
        Lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        Lines.append(entry);
        return;
    }
    if (k < 0) {
        Lines.insert(header + 1, entry);
    } else if (k == 0) {
        // The entry shares the header's line: keep the header and replace only what follows it.
        QString& line = Lines[header];
        const QString head = asciiLower(QLatin1Char('[') + section + QLatin1Char(']'));
        line = line.left(asciiLower(line).indexOf(head) + head.size()) + entry;
    } else {
        Lines[header + k] = entry;
    }
}

void TNewInifile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TNewInifile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TNewInifile::Close() {
    // Writing back what could not be read would replace the file with an empty one.
    if (readFailed_)
        return false;
    // Reading never writes: a file is written only when a value changed.
    if (Lines == readLines_)
        return true;
    if (!notText_.isEmpty()) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(FileName, notText_);
        return false;
    }
    // An 8-bit file stays 8-bit only while its text fits; a character beyond that (a folder name in
    // another script) would be lost, so the file becomes UTF-8, which reads back as the same text.
    if (latin1_ && !fitsEightBits(Lines))
        latin1_ = false;
    QByteArray bytes = fileBytes(Lines, latin1_);
    // 8-bit bytes that happen to read as UTF-8 would come back as other text: such a file becomes UTF-8.
    if (latin1_) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8(bytes);
        if (!utf8.hasError() && asUtf8.size() != bytes.size()) {
            latin1_ = false;
            bytes = fileBytes(Lines, false);
        }
    }
    if (bytes == onDisk_ && QFileInfo::exists(FileName)) {
        readLines_ = Lines;
        return true;
    }
    // Unbuffered, so a short write (disk full, size limit) is seen here instead of being lost in a
    // buffer flush that still lets the commit replace the old file.
    QSaveFile file(FileName);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qint64 done = 0; ok && done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += n;
    }
    if (!ok || !file.commit()) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(FileName, file.errorString());
        return false;
    }
    onDisk_ = bytes;
    readLines_ = Lines;
    return true;
}
