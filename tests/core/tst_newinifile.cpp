// The INI store: look-up quirks, typed reads, where writes land, and what Close puts on disk.

#include "core/files/newinifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Returns the marker "<unreadable>" when the file cannot be opened, so a comparison against
// expected bytes fails with a visible reason instead of matching an empty file.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A failed open makes QVERIFY record the failure and return from this helper only, so the calling
// test goes on with whatever the path held before.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Every test shares the one temporary folder tmp_, made once for the object. fileWith always
// writes the same name, t.ini, so each data row replaces the previous row's file.
class TestNewInifile : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

    // failedWriteLeavesOldFileWhole relies on this fixed name: it looks for leftovers named t.ini
    // followed by more characters.
    QString fileWith(const QByteArray& bytes) {
        const QString path = tmp_.filePath(QStringLiteral("t.ini"));
        writeAll(path, bytes);
        return path;
    }

private slots:
    // Each row gives the file's bytes, the section and key asked for, and what ReadString returns
    // with "<def>" as the default. The rows pin down the look-up: case is ignored in section and
    // key, a key must stand directly before '=', and the first line in the section holding that
    // text wins.
    void readString_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The shared file for the first rows: one section holding one entry, with CR LF line ends.
        const QByteArray base = "[Main]\r\nType=avi\r\n";
        QTest::newRow("plain") << base << "Main"
                               << "Type"
                               << "avi";
        QTest::newRow("header in capitals") << QByteArray("[MAIN]\r\nType=avi\r\n") << "mAiN"
                                            << "Type"
                                            << "avi";
        QTest::newRow("key in capitals") << QByteArray("[Main]\r\nTYPE=avi\r\n") << "Main"
                                         << "tYpe"
                                         << "avi";
        QTest::newRow("missing section") << base << "Other"
                                         << "Type"
                                         << "<def>";
        QTest::newRow("missing key") << base << "Main"
                                     << "Para"
                                     << "<def>";
        // "Type =" does not hold "Type=", so a blank before the '=' hides the entry entirely.
        QTest::newRow("blank before =") << QByteArray("[Main]\r\nType =avi\r\n") << "Main"
                                        << "Type"
                                        << "<def>";
        // The value is neither trimmed nor unquoted: both blanks around "avi" come back.
        QTest::newRow("blank after = kept") << QByteArray("[Main]\r\nType= avi \r\n") << "Main"
                                            << "Type"
                                            << " avi ";
        QTest::newRow("empty value") << QByteArray("[P]\r\nCaption=\r\n") << "P"
                                     << "Caption"
                                     << "";
        // Only the first '=' separates key from value, so "-af volume=2" comes back whole.
        QTest::newRow("= inside value") << QByteArray("[P]\r\ncmd=-af volume=2\r\n") << "P"
                                        << "cmd"
                                        << "-af volume=2";
        // Asking for "1" finds "11=x" because "11=" holds "1=" and that line comes first; the
        // exact line below it is never reached.
        QTest::newRow("containment: 11 above 1") << QByteArray("[Main]\r\n11=x\r\n1=y\r\n") << "Main"
                                                 << "1"
                                                 << "x";
        QTest::newRow("containment: Para answers ara") << QByteArray("[Main]\r\nPara=3\r\n") << "Main"
                                                       << "ara"
                                                       << "3";
        // With the exact line first, "1=y" is found before "11=x" can answer.
        QTest::newRow("ascending keys resolve") << QByteArray("[Main]\r\n1=y\r\n11=x\r\n") << "Main"
                                                << "1"
                                                << "y";
        // A section's body stops at the next header, so a key of [B] is not found under [A].
        QTest::newRow("body ends at next section") << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n") << "A"
                                                   << "y"
                                                   << "<def>";
        // A '[' inside a value ends the section's body just as a header would, so B, on the line
        // after it, is not found.
        QTest::newRow("[ in a value hides the rest") << QByteArray("[P]\r\nA=a[b\r\nB=2\r\n") << "P"
                                                     << "B"
                                                     << "<def>";
        // The same '[' also cuts the value itself: "a[b" reads as "a".
        QTest::newRow("[ in a value cuts it") << QByteArray("[P]\r\nA=a[b\r\n") << "P"
                                              << "A"
                                              << "a";
        // A header is found even with other text before and after it on its line.
        QTest::newRow("header amid other text") << QByteArray("x[Main]y\r\nType=avi\r\n") << "Main"
                                                << "Type"
                                                << "avi";
        // CR alone, LF alone and CR LF each end a line: A, B and C sit on three separate lines
        // here.
        QTest::newRow("lone CR and LF end lines") << QByteArray("[Main]\rA=1\nB=2\r\nC=3") << "Main"
                                                  << "B"
                                                  << "2";
        QTest::newRow("last line without line end") << QByteArray("[Main]\nA=1\nC=3") << "Main"
                                                    << "C"
                                                    << "3";
        // Nothing after a NUL byte is read, so B, which follows the NUL, gives the default.
        QTest::newRow("NUL ends the text") << (QByteArray("[Main]\r\nA=1") + '\0' + "\r\nB=2\r\n") << "Main"
                                           << "B"
                                           << "<def>";
        // Case is ignored beyond ASCII as well: "größe" finds the section "[Größe]".
        QTest::newRow("UTF-8 text") << QByteArray("[Größe]\r\nName=Männer\r\n") << "größe"
                                    << "Name"
                                    << "Männer";
    }
    // A look-up that falls back to the default is not an error either: error() stays empty after
    // every row.
    void readString() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TNewInifile ini(fileWith(bytes));
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<def>")), expected);
        QVERIFY(ini.error().isEmpty());
    }

    // The same look-ups in a section too long to be searched line by line: its first section gets
    // filler lines (no "=") right after its header.
    void readStringInLongSections_data() { readString_data(); }
    // Filler is added after the first header only. Rows whose first ']' is not directly followed
    // by a line end, such as "header amid other text", run unchanged.
    void readStringInLongSections() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QByteArray filler;
        for (int i = 0; i < 40; ++i)
            filler += "; filler line " + QByteArray::number(i) + "\r\n";
        // Each of the three line ends is tried in turn, so the filler goes in after the header
        // whether the file uses CR LF, LF or CR.
        for (const char* end : {"]\r\n", "]\n", "]\r"}) {
            const qsizetype at = bytes.indexOf(end);
            // The line end must follow the file's first ']'. Otherwise a later header, such as [B]
            // in "body ends at next section", could receive the filler instead.
            if (at >= 0 && at == bytes.indexOf(']')) {
                bytes.insert(at + qstrlen(end), filler);
                break;
            }
        }
        TNewInifile ini(fileWith(bytes));
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<def>")), expected);
        // ValueExists must agree with ReadString: it is true for every row that finds an entry,
        // including "empty value", where the entry is found but its value is "".
        QCOMPARE(ini.ValueExists(section, key), expected != QLatin1String("<def>"));
    }

    // Lines is open to callers: a change made there is seen by the next look-up.
    void changedLinesAreLookedUpAnew() {
        // The file never exists, so Lines starts empty and no file is read. The test fills Lines
        // by hand.
        TNewInifile ini(tmp_.filePath(QStringLiteral("never-there.ini")));
        ini.Lines = QStringList{"[A]", "x=1"};
        QCOMPARE(ini.ReadString("A", "x", ""), QStringLiteral("1"));
        // Editing a line in place is seen by the very next read: no earlier result is kept.
        ini.Lines[1] = QStringLiteral("x=2");
        QCOMPARE(ini.ReadString("A", "x", ""), QStringLiteral("2"));
        // With a second "[A]" put in front, the first [A] section is empty: its body ends at the
        // old header. Only that first section is searched, so the default comes back.
        ini.Lines.prepend(QStringLiteral("[A]"));
        QCOMPARE(ini.ReadString("A", "x", "none"), QStringLiteral("none"));
        // a line break inside a line (written by a caller) is read as the file would read it
        ini.Lines = QStringList{"[A]", "y=1\r\nx=3"};
        QCOMPARE(ini.ReadString("A", "x", ""), QStringLiteral("3"));
    }

    // bools: 1 true, 0 false, -1 the default
    void typedReads_data() {
        // Each row is the text stored under S/k and what three typed reads return. ReadInteger
        // uses default 7. ReadBool is coded 1 true, 0 false, -1 default. ReadFloat uses default
        // 0.5.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("asInt"); // default 7
        QTest::addColumn<int>("asBool");
        QTest::addColumn<double>("asFloat"); // default 0.5
        QTest::newRow("decimal") << "12" << 12 << 1 << 12.0;
        // Leading blanks are accepted by the integer read, but a trailing blank (next row) is not,
        // though the float read takes it.
        QTest::newRow("leading blanks") << "  12" << 12 << 1 << 12.0;
        QTest::newRow("trailing blank") << "12 " << 7 << 1 << 12.0;
        QTest::newRow("signs") << "-5" << -5 << 1 << -5.0;
        QTest::newRow("plus") << "+5" << 5 << 1 << 5.0;
        // "$1F" and "0x1f" both read as 31 for integers only; as bools and floats they give the
        // default.
        QTest::newRow("dollar hex") << "$1F" << 31 << -1 << 0.5;
        QTest::newRow("0x hex") << "0x1f" << 31 << -1 << 0.5;
        QTest::newRow("digits then letters") << "12a" << 7 << -1 << 0.5;
        // "1.5" is no integer, but it counts as true, like every number other than zero.
        QTest::newRow("decimal point") << "1.5" << 7 << 1 << 1.5;
        QTest::newRow("int max") << "2147483647" << 2147483647 << 1 << 2147483647.0;
        QTest::newRow("int min") << "-2147483648" << int(-2147483648LL) << 1 << -2147483648.0;
        // 2147483648 is one past the int range, so ReadInteger gives the default instead of a
        // wrapped value; the bool and float reads still take it.
        QTest::newRow("beyond int") << "2147483648" << 7 << 1 << 2147483648.0;
        // Only zero reads as false. Any other number, including -1 and 2, reads as true.
        QTest::newRow("zero") << "0" << 0 << 0 << 0.0;
        QTest::newRow("two") << "2" << 2 << 1 << 2.0;
        QTest::newRow("minus one") << "-1" << -1 << 1 << -1.0;
        // "true" and "false", in any case, are read only as bools; as numbers they give the
        // defaults.
        QTest::newRow("True any case") << "tRUE" << 7 << 1 << 0.5;
        QTest::newRow("False any case") << "FALSE" << 7 << 0 << 0.5;
        QTest::newRow("other word") << "yes" << 7 << -1 << 0.5;
        QTest::newRow("empty") << "" << 7 << -1 << 0.5;
        QTest::newRow("sign alone") << "-" << 7 << -1 << 0.5;
        // A comma is not taken as a decimal point, so "1,5" gives every default.
        QTest::newRow("comma decimal") << "1,5" << 7 << -1 << 0.5;
        QTest::newRow("infinity word") << "inf" << 7 << -1 << 0.5;
    }
    // ReadBool is called once with each default. A row coded -1 must return whichever default is
    // passed, and a row coded 1 or 0 must ignore it.
    void typedReads() {
        QFETCH(QString, text);
        QFETCH(int, asInt);
        QFETCH(int, asBool);
        QFETCH(double, asFloat);
        // The text is stored as UTF-8 bytes between a header and a CR LF.
        TNewInifile ini(fileWith("[S]\r\nk=" + text.toUtf8() + "\r\n"));
        QCOMPARE(ini.ReadInteger("S", "k", 7), asInt);
        QCOMPARE(ini.ReadBool("S", "k", false), asBool < 0 ? false : bool(asBool));
        QCOMPARE(ini.ReadBool("S", "k", true), asBool < 0 ? true : bool(asBool));
        QCOMPARE(ini.ReadFloat("S", "k", 0.5), asFloat);
    }

    // Each write is "section|key|value".
    void writePlacement_data() {
        // Each row holds the Lines before, the writes applied in order, and the Lines expected
        // afterwards.
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("expected");
        // A blank line separates the two sections; the rows show it is kept as it is.
        const QStringList p{"[Main]", "Type=avi", "", "[P]", "Sort=1", "cmd=-r"};
        // The section "p" matches "[P]" regardless of case, and "CMD" finds "cmd=". The line is
        // rewritten with the key as the caller spelled it, keeping its place.
        QTest::newRow("existing key keeps its line")
            << p << QStringList{"p|CMD|-s"}
            << QStringList{"[Main]", "Type=avi", "", "[P]", "Sort=1", "CMD=-s"};
        // A key the section lacks goes directly after the header, ahead of the keys already there.
        QTest::newRow("new key goes first in its section")
            << p << QStringList{"P|Index|2"}
            << QStringList{"[Main]", "Type=avi", "", "[P]", "Index=2", "Sort=1", "cmd=-r"};
        // A missing section is added at the end, with no blank line before it.
        QTest::newRow("new section appended with its entry")
            << p << QStringList{"Q|a|1"} << (p + QStringList{"[Q]", "a=1"});
        // Because each new key goes right after the header, three writes to a new section leave
        // their keys in reverse order: C, B, A.
        QTest::newRow("keys of a new section in reverse order")
            << QStringList{} << QStringList{"X|A|1", "X|B|2", "X|C|3"}
            << QStringList{"[X]", "C=3", "B=2", "A=1"};
        // The '[' in Caption's value ends the section for the look-up, so "Index=1" is not found.
        // A new "Index=0" goes after the header, and from then on it is the Index that reads find.
        QTest::newRow("key hidden behind [ is inserted after the header")
            << QStringList{"[P]", "Caption=a[b", "Index=1"} << QStringList{"P|Index|0"}
            << QStringList{"[P]", "Index=0", "Caption=a[b", "Index=1"};
        // When the entry shares the header's line, only the entry's part changes and "[P]" stays
        // in front.
        QTest::newRow("entry on the header's line keeps the header")
            << QStringList{"[P]Index=1", "Sort=1"} << QStringList{"P|Index|0"}
            << QStringList{"[P]Index=0", "Sort=1"};
    }
    // Each write is split on '|', so the three parts must not themselves hold a '|'.
    void writePlacement() {
        QFETCH(QStringList, start);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, expected);
        // The path never exists; Lines is set directly, so no file takes part.
        TNewInifile ini(tmp_.filePath(QStringLiteral("never-there.ini")));
        ini.Lines = start;
        for (const QString& w : writes) {
            const QStringList part = w.split(QLatin1Char('|'));
            ini.WriteString(part[0], part[1], part[2]);
        }
        QCOMPARE(ini.Lines, expected);
    }

    // The first write to an empty store adds "[S]". Each later key goes directly after the header,
    // so the lines end up as f, t, i. Bools are written as 1 and 0.
    void typedWrites() {
        TNewInifile ini(tmp_.filePath(QStringLiteral("never-there.ini")));
        ini.WriteInteger("S", "i", -42);
        ini.WriteBool("S", "t", true);
        ini.WriteBool("S", "f", false);
        QCOMPARE(ini.Lines, (QStringList{"[S]", "f=0", "t=1", "i=-42"}));
        QCOMPARE(ini.ReadInteger("S", "i", 0), -42);
        QCOMPARE(ini.ReadBool("S", "t", false), true);
    }

    // Close writes a file only when a value changed; a changed file gets CR LF line ends throughout.
    void closeWritesOnlyChangedFiles_data() {
        // Each row holds a file's bytes and what the file must hold after A/y=2 is written and
        // Close is called.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("afterWrite"); // after writing A/y=2
        QTest::newRow("lone LF") << QByteArray("[A]\nx=1\n") << QByteArray("[A]\r\ny=2\r\nx=1\r\n");
        QTest::newRow("no final line end") << QByteArray("[A]\r\nx=1") << QByteArray("[A]\r\ny=2\r\nx=1\r\n");
        QTest::newRow("lone CR") << QByteArray("[A]\rx=1\r") << QByteArray("[A]\r\ny=2\r\nx=1\r\n");
        QTest::newRow("already CR LF") << QByteArray("[A]\r\nx=1\r\n") << QByteArray("[A]\r\ny=2\r\nx=1\r\n");
        // Writing a value equal to the stored one counts as no change: the file keeps its LF line
        // ends untouched.
        QTest::newRow("same value written again") << QByteArray("[A]\ny=2\n") << QByteArray("[A]\ny=2\n");
        // Bytes that are not UTF-8 come back byte for byte; only the line ends become CR LF.
        QTest::newRow("8-bit text kept byte for byte") << QByteArray("[A]\nx=Gr\xf6\xdf"
                                                                     "e\n")
                                                       << QByteArray("[A]\r\ny=2\r\nx=Gr\xf6\xdf"
                                                                     "e\r\n");
    }
    // A reader that only reads must leave the file byte-identical on Close, line ends included. A
    // second object then writes and closes.
    void closeWritesOnlyChangedFiles() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, afterWrite);
        const QString path = fileWith(before);
        TNewInifile reader(path);
        // The second read asks with other letter cases and must find the same value.
        QCOMPARE(reader.ReadString("A", "x", ""), reader.ReadString("a", "X", "")); // reads and an index
        QVERIFY(reader.Close());
        QCOMPARE(readAll(path), before);

        TNewInifile writer(path);
        writer.WriteString("A", "y", "2");
        QVERIFY(writer.Close());
        QCOMPARE(readAll(path), afterWrite);
    }

    // Bytes the lines cannot give back (text after a NUL, control bytes) are never written over:
    // reading works as usual, a change is refused with the file's name, and the file stays as it was.
    void filesThatAreNotTextAreNeverWrittenOver_data() {
        // Each row holds the file's bytes, what A/x reads, and a text the refusal message must
        // contain. Byte positions count from 0.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("x"); // A/x as read
        QTest::addColumn<QString>("reason");
        // "[A]\r\nx=1" is eight bytes, so the NUL after it is byte 8. The value reads as "1", cut
        // at the NUL, and the file still opens without error.
        QTest::newRow("NUL in a value") << (QByteArray("[A]\r\nx=1") + '\0' + "2\r\n[B]\r\ny=1\r\n") << "1"
                                        << "NUL byte (byte 8)";
        // With a NUL first, nothing of the file is read, so A/x gives the default.
        QTest::newRow("NUL first") << (QByteArray(1, '\0') + "[A]\r\nx=1\r\n") << "<def>"
                                   << "NUL byte (byte 0)";
        // The control byte is kept in the value as read, yet it blocks any rewrite of the file.
        QTest::newRow("control byte") << QByteArray("[A]\r\nx=1\x01\r\n") << "1\x01"
                                      << "not text (0x01 at byte 8)";
        // "[A]\nx=1\n" is eight bytes, so the first byte after the text sits at byte 8; the text
        // before it reads normally.
        QTest::newRow("binary after the text") << QByteArray("[A]\nx=1\n\x7f\x45\x4c\x46\x02") << "1"
                                               << "not text (0x7f at byte 8)";
    }
    // Order matters. Construction and reading raise no error, and a Close with nothing changed
    // succeeds. Only a real change makes Close fail, naming the path and the reason, while the
    // file keeps its bytes.
    void filesThatAreNotTextAreNeverWrittenOver() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, x);
        QFETCH(QString, reason);
        const QString path = fileWith(bytes);
        TNewInifile ini(path);
        QVERIFY(ini.error().isEmpty());
        QCOMPARE(ini.ReadString("A", "x", "<def>"), x);
        QVERIFY(ini.Close()); // nothing changed: nothing to refuse
        ini.WriteString("A", "x", "2");
        QVERIFY(!ini.Close());
        QVERIFY2(ini.error().startsWith("Cannot write " + path + ": "), qPrintable(ini.error()));
        QVERIFY2(ini.error().contains(reason), qPrintable(ini.error()));
        QCOMPARE(readAll(path), bytes);
    }

    // A missing file is not an error. Reads give defaults, and a Close with nothing changed
    // creates no file. The first write makes Close create it with CR LF line ends.
    void missingFileGivesDefaultsAndIsCreatedOnlyByAWrite() {
        const QString path = tmp_.filePath(QStringLiteral("new.ini"));
        TNewInifile ini(path);
        QCOMPARE(ini.ReadInteger("Main", "Para", 3), 3);
        QCOMPARE(ini.ReadString("Main", "Type", "mp4"), QStringLiteral("mp4"));
        QVERIFY(ini.error().isEmpty());
        QVERIFY(ini.Close());
        QVERIFY(!QFileInfo::exists(path));
        ini.WriteString("Main", "Type", "avi");
        QVERIFY(ini.Close());
        QCOMPARE(readAll(path), QByteArray("[Main]\r\nType=avi\r\n"));
    }

    // Writes stay in memory until Close. In a file that is plain ASCII, the new "ü" is stored as
    // UTF-8.
    void writesReachDiskOnlyOnClose() {
        const QString path = fileWith("[A]\r\nx=1\r\n");
        TNewInifile ini(path);
        ini.WriteString("A", "x", "ü");
        QCOMPARE(readAll(path), QByteArray("[A]\r\nx=1\r\n"));
        QVERIFY(ini.Close());
        QCOMPARE(readAll(path), QByteArray("[A]\r\nx=\xc3\xbc\r\n"));
    }

    // The file starts with bytes that are not UTF-8. A value that fits one byte per character
    // keeps the file that way. A value that does not fit makes Close write the whole file as
    // UTF-8, the old "ö" and "ß" included.
    void eightBitFileKeepsEveryCharacter_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("8-bit text stays 8-bit") << QStringLiteral("\u00fc")
                                                << QByteArray("[A]\r\ny=\xfc\r\nx=Gr\xf6\xdf"
                                                              "e\r\n");
        QTest::newRow("wider text makes it UTF-8") << QStringLiteral("\u2192")
                                                   << QByteArray("[A]\r\ny=\xe2\x86\x92\r\n"
                                                                 "x=Gr\xc3\xb6\xc3\x9f"
                                                                 "e\r\n");
    }
    // Reading the file back through a new object must give both the new value and the old word,
    // whichever way the file was written.
    void eightBitFileKeepsEveryCharacter() {
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString path = fileWith("[A]\r\nx=Gr\xf6\xdf"
                                      "e\r\n");
        TNewInifile ini(path);
        ini.WriteString("A", "y", value);
        QVERIFY(ini.Close());
        QCOMPARE(readAll(path), after);
        // The object is const, so ReadString works on a const object.
        const TNewInifile back(path);
        QCOMPARE(back.ReadString("A", "y", ""), value);
        QCOMPARE(back.ReadString("A", "x", ""), QStringLiteral("Gr\u00f6\u00dfe"));
    }

    // A regular file stands where the path needs a folder, so the write at Close cannot succeed.
    // Its error names the full path.
    void unwritablePathReportsError() {
        const QString blocker = fileWith("not a folder");
        const QString path = blocker + QStringLiteral("/p.ini");
        TNewInifile ini(path);
        ini.WriteString("A", "x", "1");
        QVERIFY(!ini.Close());
        QVERIFY2(ini.error().startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")),
                 qPrintable(ini.error()));
    }

    // A file-size limit makes writing fail half-way, whoever runs the test.
    static bool closeUnderSizeLimit(TNewInifile& ini, rlim_t limit) {
        // Lowers the soft file-size limit to limit bytes for the Close only. A write past that
        // size then fails with an error, whoever runs the test. Returns false when the limit
        // cannot be read or set, or when Close fails.
        rlimit saved{};
        if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
            return false;
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignoring it turns
        // the overrun into a failed write.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = limit;
        const bool closed = setrlimit(RLIMIT_FSIZE, &small) == 0 && ini.Close();
        // The limit and the handler are restored at once, so later tests write without a limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        return closed;
    }

    // A 4096-character value cannot be written under a 1024-byte limit. Close must fail and leave
    // the old file's bytes untouched.
    void failedWriteLeavesOldFileWhole() {
        const QByteArray old = "[A]\r\nx=1\r\n";
        const QString path = fileWith(old);
        TNewInifile ini(path);
        ini.WriteString("A", "big", QString(4096, QLatin1Char('z')));
        QVERIFY(!closeUnderSizeLimit(ini, 1024));
        QVERIFY(ini.error().startsWith(QStringLiteral("Cannot write ")));
        QCOMPARE(readAll(path), old);
        // and no half-written temporary is left beside it
        QCOMPARE(QDir(tmp_.path()).entryList({"t.ini?*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void closeLeavesAFileAlreadyInItsFormAlone() {
        // so a profile in a write-protected folder can be read: nothing needs writing
        const QString path = fileWith("[A]\r\nx=1\r\n");
        // A one-byte limit makes any write fail. So the success here shows that Close writes
        // nothing for an unchanged file already in CR LF form, and the failure below shows that a
        // change does reach the disk.
        TNewInifile same(path);
        QVERIFY(closeUnderSizeLimit(same, 1));
        TNewInifile changed(path);
        changed.WriteString("A", "x", "2");
        QVERIFY(!closeUnderSizeLimit(changed, 1));
        QCOMPARE(readAll(path), QByteArray("[A]\r\nx=1\r\n"));
    }

    void unreadableFileIsReportedAndNeverReplaced() {
        // A folder in the file's place cannot be read, even by root.
        const QString path = tmp_.filePath(QStringLiteral("folder.ini"));
        // A folder stands at the path the store is given.
        QVERIFY(QDir().mkpath(path));
        TNewInifile ini(path);
        // The read failure is reported by the constructor, with the path. Reads then fall back to
        // defaults.
        QVERIFY(ini.error().startsWith(QStringLiteral("Cannot read ") + path + QStringLiteral(": ")));
        QCOMPARE(ini.ReadString("A", "x", "d"), QStringLiteral("d"));
        ini.WriteString("A", "x", "1");
        // Because the file could not be read, Close refuses to write, and the folder stays in
        // place.
        QVERIFY(!ini.Close());
        QVERIFY(QFileInfo(path).isDir());
    }
};

// No application object is made, and the moc output is included because the Q_OBJECT class is
// declared in this file.
QTEST_APPLESS_MAIN(TestNewInifile)
#include "tst_newinifile.moc"
