// Profile files: the catalogue, comma lists, loading into the grids and saving the grids back.

#include "core/profiles/profile.h"
#include "core/profiles/switches.h"
#include "core/profiles/valuelistmodel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Profile text written with "\n" here and CR LF on disk, as the store writes it.
QByteArray crlf(const QString& text) {
    // Converts to UTF-8 and turns every LF into CR LF; a CR LF already in the text would become CR
    // CR LF.
    return text.toUtf8().replace("\n", "\r\n");
}

// A file that cannot be opened reads as a marker, so a comparison with expected contents fails
// instead of matching an empty file.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Main gives Para, the count, and numbers each parameter name; every section gives Sort (the
// grid), List, ReadOnly, comma lists Caption and Value, Index and cmd. The tests below show that
// List=0 and List=False both mean a plain row, and that ReadOnly=1 and ReadOnly=true both mean
// read-only.
const char* const kAviProfile = R"([Main]
Type=avi
Para=4
0=Video Codec
1=Bit Rate
2=Frame Rate
3=Audio Codec

[Video Codec]
Sort=1
Caption=MPEG-4,XviD,
Value=mpeg4,libxvid,
Index=1
cmd=-c:v

[Bit Rate]
Sort=1
List=0
Caption=1500
Value=1500k
cmd=-b:v

[Frame Rate]
Sort=1
List=False
ReadOnly=1
Caption=Automatic
Value=25
cmd=-r

[Audio Codec]
Sort=2
ReadOnly=true
Caption=MP3,AAC,
Value=libmp3lame,aac,
cmd=-c:a
)";

// A profile of n list parameters P0 ... P(n-1), spread over the three grids, each with three captions
// and Index 1: the second caption shows, and its switch is " -pK bK".
QByteArray manyParameters(int n) {
    // The text is built with CR LF directly, not through crlf(), and Para says n.
    QByteArray text = "[Main]\r\nType=mkv\r\nPara=" + QByteArray::number(n) + "\r\n";
    for (int i = 0; i < n; ++i)
        text += QByteArray::number(i) + "=P" + QByteArray::number(i) + "\r\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        // Sort cycles through 1, 2 and 3, so P4, for example, gets Sort 2 and lands in the audio
        // grid; Index=1 picks the second item of each list, bK among the captions and yK among the
        // values.
        text += "[P" + k + "]\r\nSort=" + QByteArray::number(i % 3 + 1) + "\r\nCaption=a" + k + ",b" + k +
                ",c" + k + ",\r\nValue=x" + k + ",y" + k + ",z" + k + ",\r\nIndex=1\r\ncmd=-p" + k + "\r\n";
    }
    return text;
}

// The order video, audio, advanced is the one LoadProfile's array follows: Sort 1 goes to index 0,
// Sort 2 to index 1, and any other Sort to index 2.
struct Grids {
    ValueListModel video, audio, advanced;
    std::array<ValueListModel*, 3> all() { return {&video, &audio, &advanced}; }
    std::array<const ValueListModel*, 3> constAll() const { return {&video, &audio, &advanced}; }
};

} // namespace

class TestProfile : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

    // Writes the text with CR LF into the shared folder; an open failure is ignored and the path
    // returned anyway, so it shows up as a failed load.
    QString profile(const QString& name, const QString& text) {
        const QString path = tmp_.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(crlf(text));
        return path;
    }

private slots:
    void paths() {
        // A missing trailing slash is added before Profiles/.
        QCOMPARE(ProfileDir("/opt/rw/"), QStringLiteral("/opt/rw/Profiles/"));
        QCOMPARE(ProfileDir("/opt/rw"), QStringLiteral("/opt/rw/Profiles/"));
        QCOMPARE(ProfilePath("/opt/rw/", "MP4 - H.264 AAC"),
                 QStringLiteral("/opt/rw/Profiles/MP4 - H.264 AAC.cvp"));
    }

    // SplitList treats a comma as the end of each item, so the text after the last comma is
    // dropped; "a,b,c", for example, gives a and b.
    void splitList_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("final comma") << "a,b,c," << QStringList{"a", "b", "c"};
        QTest::newRow("no final comma drops the last") << "a,b,c" << QStringList{"a", "b"};
        QTest::newRow("empty text") << "" << QStringList{};
        QTest::newRow("no comma at all") << "abc" << QStringList{};
        // In the source this is ",\,", which gives an empty item and a lone backslash: the
        // backslash is not an escape.
        QTest::newRow("empty items kept") << ",\\," << QStringList{"", "\\"};
        QTest::newRow("blanks kept") << " a , b," << QStringList{" a ", " b"};
    }
    void splitList() {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(SplitList(text), items);
    }

    void catalogue() {
        QTemporaryDir dir;
        // Only a.cvp, b.CVP, Z.Cvp and .hidden.cvp should count; c.txt, cvp, d.cvp.bak and the
        // folder folder.cvp do not.
        for (const char* name : {"b.CVP", "a.cvp", ".hidden.cvp", "Z.Cvp", "c.txt", "cvp", "d.cvp.bak"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir("folder.cvp"));
        // The extension is matched ignoring case, hidden files are kept, and the order ignores
        // case too, so Z.Cvp comes after b.CVP.
        QCOMPARE(ListFilesByExt(dir.path(), ".cvp"), (QStringList{".hidden.cvp", "a.cvp", "b.CVP", "Z.Cvp"}));
        // A trailing slash on the folder and an upper-case extension give the same four names.
        QCOMPARE(ListFilesByExt(dir.path() + "/", ".CVP").size(), 4);
        // A missing folder gives an empty list, not an error.
        QCOMPARE(ListFilesByExt(dir.filePath("missing"), ".cvp"), QStringList());
    }

    void loadFillsTheGrids() {
        Grids g;
        // Rows set before loading are dropped: afterwards the advanced grid is empty, since no
        // section of the profile has Sort 3.
        g.advanced.setDesignRows({"Bit Exact Algorithms", "Deinterlace"}); // replaced though unused
        QString ext;
        QVERIFY(LoadProfile(profile("avi.cvp", kAviProfile), g.all(), &ext));
        // The extension is a dot followed by Type.
        QCOMPARE(ext, QStringLiteral(".avi"));
        QCOMPARE(g.video.rowCount(), 3);
        QCOMPARE(g.audio.rowCount(), 1);
        QCOMPARE(g.advanced.rowCount(), 0);

        QCOMPARE(g.video.key(0), QStringLiteral("Video Codec"));
        // Index=1 shows the second caption; the pick list is the Caption list split at its commas.
        QCOMPARE(g.video.value(0), QStringLiteral("XviD"));
        QCOMPARE(g.video.pickList(0), (QStringList{"MPEG-4", "XviD"}));
        QCOMPARE(g.video.editStyle(0), ValueListModel::EditStyle::PickList);
        QVERIFY(g.video.readOnly(0)); // list rows are always read-only: chosen, never typed

        // A List=0 row shows its Caption as it stands and may be typed into.
        QCOMPARE(g.video.value(1), QStringLiteral("1500"));
        QCOMPARE(g.video.editStyle(1), ValueListModel::EditStyle::Plain);
        QVERIFY(!g.video.readOnly(1));
        QVERIFY(g.video.flags(g.video.index(1, 1)) & Qt::ItemIsEditable);

        // List=False is plain as well; ReadOnly=1 takes away the editable flag.
        QCOMPARE(g.video.value(2), QStringLiteral("Automatic"));
        QVERIFY(g.video.readOnly(2));
        QVERIFY(!(g.video.flags(g.video.index(2, 1)) & Qt::ItemIsEditable));

        QCOMPARE(g.audio.value(0), QStringLiteral("MP3")); // Index absent: 0
        // Although marked read-only in the profile, this list row keeps the editable flag, so a
        // caption can still be picked in the grid.
        QVERIFY(g.audio.flags(g.audio.index(0, 1)) & Qt::ItemIsEditable);
    }

    void missingAndUnreadableProfilesChangeNothing() {
        Grids g;
        g.video.setDesignRows({"Video Codec"});
        QString ext = ".old";
        QString error;
        // A missing file fails with no message, while a folder fails with "Cannot read" and its
        // path; in neither case do the grids or ext change.
        QVERIFY(!LoadProfile(tmp_.filePath("gone.cvp"), g.all(), &ext, &error));
        QVERIFY(error.isEmpty());
        const QString folder = tmp_.filePath("folder.cvp");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!LoadProfile(folder, g.all(), &ext, &error));
        QVERIFY(error.startsWith("Cannot read " + folder));
        QCOMPARE(g.video.rowCount(), 1);
        QCOMPARE(ext, QStringLiteral(".old"));
        QVERIFY(!SaveProfile(folder, g.constAll(), &error));
    }

    void editSaveReload() {
        const QString path = profile("edit.cvp", kAviProfile);
        Grids g;
        QVERIFY(LoadProfile(path, g.all(), nullptr));
        QSignalSpy edited(&g.video, &ValueListModel::valueEdited);
        // A list row accepts only one of its own captions.
        QVERIFY(!g.video.setData(g.video.index(0, 1), "H.264")); // a list row is chosen from, not typed
        QVERIFY(g.video.setData(g.video.index(0, 1), "MPEG-4"));
        QVERIFY(g.video.setData(g.video.index(1, 1), "800"));
        // A plain row refuses text holding '[' or a line break.
        QVERIFY(!g.video.setData(g.video.index(1, 1), "8[00"));
        QVERIFY(!g.video.setData(g.video.index(1, 1), "8\n00"));
        QVERIFY(!g.video.setData(g.video.index(2, 1), "30")); // read-only plain
        QVERIFY(g.audio.setData(g.audio.index(0, 1), "AAC")); // read-only list: picked, never saved
        // Three setData calls were accepted, yet only two of them counted as user edits.
        QCOMPARE(edited.count(), 2);
        QVERIFY(!(g.video.flags(g.video.index(1, 0)) & Qt::ItemIsEditable)); // keys are fixed
        QVERIFY(!g.video.setData(g.video.index(1, 0), "Rate"));
        QSignalSpy changed(&g.video, &ValueListModel::dataChanged);
        // setValue emits dataChanged only when the value really changes, and it never emits
        // valueEdited: 800 to 801 and back makes two signals.
        g.video.setValue(1, "800"); // programmatic and no change: no signal at all
        g.video.setValue(1, "801"); // programmatic change: repainted, but no user edit
        g.video.setValue(1, "800");
        QCOMPARE(changed.count(), 2);
        QCOMPARE(edited.count(), 2);

        QString error;
        // On saving, the list row's Index becomes 0 for MPEG-4, the plain row writes 800 as both
        // Caption and Value, and every other line, the read-only audio row included, is written
        // back unchanged.
        QVERIFY(SaveProfile(path, g.constAll(), &error));
        QString expected = kAviProfile;
        expected.replace("Index=1\n", "Index=0\n")
            .replace("Caption=1500\nValue=1500k", "Caption=800\nValue=800");
        QCOMPARE(readAll(path), crlf(expected));

        Grids again;
        QVERIFY(LoadProfile(path, again.all(), nullptr));
        QCOMPARE(again.video.value(0), QStringLiteral("MPEG-4"));
        QCOMPARE(again.video.value(1), QStringLiteral("800"));
        QCOMPARE(again.video.value(2), QStringLiteral("Automatic"));
        // MP3 again shows that the AAC picked on the read-only row was not saved.
        QCOMPARE(again.audio.value(0), QStringLiteral("MP3"));
    }

    void missingKeysAreInsertedAfterTheHeader() {
        // Sections without Type, Sort, Index or Value keys.
        const QString path = profile("sparse.cvp", R"([Main]
Para=2
0=Codec
1=Rate

[Codec]
Caption=x,Y,y,
cmd=-c

[Rate]
List=0
cmd=-r
)");
        Grids g;
        QVERIFY(LoadProfile(path, g.all(), nullptr));
        // Sort absent: both go to the advanced grid
        QCOMPARE(g.advanced.rowCount(), 2);
        // "y" is accepted for the list x, Y, y; in the saved file it becomes Index=1.
        QVERIFY(g.advanced.setData(g.advanced.index(0, 1), "y"));
        QVERIFY(g.advanced.setData(g.advanced.index(1, 1), "12"));
        // Each missing key is inserted directly under its section's header: Index for the list
        // row, then Value and Caption for the plain row, ahead of the keys already there.
        QVERIFY(SaveProfile(path, g.constAll()));
        // "y" is stored as the first caption equal to it ignoring case
        QCOMPARE(readAll(path), crlf(R"([Main]
Para=2
0=Codec
1=Rate

[Codec]
Index=1
Caption=x,Y,y,
cmd=-c

[Rate]
Value=12
Caption=12
List=0
cmd=-r
)"));
    }

    // grid is the index into all(): 0 video, 1 audio, 2 advanced.
    void oddProfiles_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("grid");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("pick");
        QTest::newRow("Sort 0 goes to advanced") << "Sort=0\nCaption=a,b,\n"
                                                 << 2 << "a" << QStringList{"a", "b"};
        QTest::newRow("Sort 7 goes to advanced") << "Sort=7\nCaption=a,b,\n"
                                                 << 2 << "a" << QStringList{"a", "b"};
        QTest::newRow("Sort 2 audio") << "Sort=2\nCaption=a,b,\nIndex=1\n"
                                      << 1 << "b" << QStringList{"a", "b"};
        QTest::newRow("no captions") << "Sort=1\nCaption=\n" << 0 << "" << QStringList{};
        // Without a final comma only a and b are items, so Index 2 is out of range and the first
        // caption shows, as it does for an index past the end, a negative index or one that cannot
        // be parsed.
        QTest::newRow("no final comma") << "Sort=1\nCaption=a,b,c\nIndex=2\n"
                                        << 0 << "a" << QStringList{"a", "b"};
        QTest::newRow("Index past the end") << "Sort=1\nCaption=a,b,c,\nIndex=3\n"
                                            << 0 << "a" << QStringList{"a", "b", "c"};
        QTest::newRow("Index negative") << "Sort=1\nCaption=a,b,\nIndex=-1\n"
                                        << 0 << "a" << QStringList{"a", "b"};
        QTest::newRow("Index unparsable") << "Sort=1\nCaption=a,b,\nIndex=1x\n"
                                          << 0 << "a" << QStringList{"a", "b"};
        QTest::newRow("last of three") << "Sort=1\nCaption=a,b,c,\nIndex=2\n"
                                       << 0 << "c" << QStringList{"a", "b", "c"};
    }
    void oddProfiles() {
        QFETCH(QString, section);
        QFETCH(int, grid);
        QFETCH(QString, value);
        QFETCH(QStringList, pick);
        Grids g;
        QString ext;
        // Headers follow the previous line directly, with no blank line between sections.
        QVERIFY(LoadProfile(profile("odd.cvp", "[Main]\nPara=1\n0=P\n[P]\n" + section), g.all(), &ext));
        // Without Type the extension falls back to .mp4.
        QCOMPARE(ext, QStringLiteral(".mp4")); // no Type
        const ValueListModel* m = g.all()[grid];
        QCOMPARE(g.video.rowCount() + g.audio.rowCount() + g.advanced.rowCount(), 1);
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->value(0), value);
        QCOMPARE(m->pickList(0), pick);
    }

    // Damaged and hostile profiles: a count is believed only as far as the file can hold names, a
    // number without a name is skipped, and what stands after a NUL or amid binary bytes is not read.
    // Loading and building switches never change the file; a save into a file that is not text is
    // refused with its name, and the file stays as it was.
    void damagedProfiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        // The advanced grid is checked when it has rows, otherwise the video grid.
        QTest::addColumn<QString>("lastValue"); // of the advanced grid's last row, or of the video grid's
        QTest::addColumn<QString>("switches");
        QTest::addColumn<bool>("text");
        // A is a list row in the video grid whose Index 1 gives value 2, hence -a 2; B has Sort 3
        // and no Value, so it goes to the advanced grid and its Caption 9 serves as the value,
        // hence -b 9.
        const QByteArray two = "[A]\r\nSort=1\r\nCaption=a,b,\r\nValue=1,2,\r\nIndex=1\r\ncmd=-a\r\n"
                               "[B]\r\nSort=3\r\nList=0\r\nCaption=9\r\ncmd=-b\r\n";
        // Para is believed only as far as names exist: two names give two rows, with no attempt to
        // make 2147483647 of them.
        QTest::newRow("huge count") << "[Main]\r\nPara=2147483647\r\n0=A\r\n1=B\r\n" + two << 2 << "9"
                                    << " -a 2 -b 9" << true;
        // Name 1 is missing, so numbers 1, 3 and 4 are skipped and only A and B load.
        QTest::newRow("count beyond the names") << "[Main]\r\nPara=5\r\n0=A\r\n2=B\r\n" + two << 2 << "9"
                                                << " -a 2 -b 9" << true;
        // A negative count loads nothing, which leaves the switches empty.
        QTest::newRow("negative count") << "[Main]\r\nPara=-3\r\n0=A\r\n" + two << 0 << ""
                                        << "" << true;
        QTest::newRow("LF line ends kept")
            << QByteArray("[Main]\r\nPara=2\r\n0=A\r\n1=B\r\n" + two).replace("\r\n", "\n") << 2 << "9"
            << " -a 2 -b 9" << true;
        // 9998 % 3 is 2, so P9998 gets Sort 3 and is the advanced grid's last row, showing its
        // caption at Index 1, b9998; P9999 gets Sort 1 and goes to video.
        QTest::newRow("10,000 parameters") << manyParameters(10000) << 10000 << "b9998"
                                           << "" << true; // switches: see below
        // Main still names A and B, so two rows come, but nothing after the NUL is read: neither
        // row has its cmd, and B has no caption.
        QTest::newRow("NUL inside a section")
            << "[Main]\r\nPara=2\r\n0=A\r\n1=B\r\n[A]\r\nSort=1\r\nCaption=a,b,\r\nValue=1,2,\r\nIn" +
                   QByteArray(1, '\0') +
                   "dex=1\r\ncmd=-a\r\n[B]\r\nSort=3\r\nList=0\r\nCaption=9\r\ncmd=-b\r\n"
            << 2 << ""
            << "" << false;
        // The explicit length keeps the embedded NULs and ends the bytes right after Para=9; since
        // nothing past the first NUL is read, no row comes.
        QTest::newRow("binary bytes") << QByteArray("\x7f"
                                                    "ELF\x02\x01\x01\0\0\0[Main]\nPara=9\n0=A\n",
                                                    24)
                                      << 0 << ""
                                      << "" << false;
        // Two control bytes precede a complete profile that names only B: it loads as one row, but
        // the file does not count as text.
        QTest::newRow("binary with a profile inside")
            << "\x01\x02[Main]\r\nPara=1\r\n0=B\r\n" + two << 1 << "9"
            << " -b 9" << false;
    }
    void damagedProfiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        QFETCH(QString, lastValue);
        QFETCH(QString, switches);
        QFETCH(bool, text);
        const QString path = tmp_.filePath("damaged.cvp");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();

        Grids g;
        QString ext, error;
        // None of these inputs makes loading fail or report an error.
        QVERIFY(LoadProfile(path, g.all(), &ext, &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(g.video.rowCount() + g.audio.rowCount() + g.advanced.rowCount(), rows);
        const ValueListModel& last = g.advanced.rowCount() > 0 ? g.advanced : g.video;
        QCOMPARE(last.rowCount() > 0 ? last.value(last.rowCount() - 1) : QString(), lastValue);
        const QString built = BuildSwitches(path, g.constAll());
        if (rows == 10000) {
            // Switches follow the parameter numbers, not the grids: P0 sits in video and P1 in
            // audio, yet they come first and second.
            QVERIFY(built.startsWith(" -p0 y0 -p1 y1 "));
            QVERIFY(built.endsWith(" -p9999 y9999"));
        } else {
            QCOMPARE(built, switches);
        }
        // Loading and building switches have left the file byte for byte as it was.
        QCOMPARE(readAll(path), bytes);

        // A changed choice: saved into a text file, refused for one that is not text.
        if (g.video.rowCount() > 0 && !g.video.pickList(0).isEmpty())
            g.video.setValue(0, g.video.pickList(0).first());
        if (g.advanced.rowCount() > 0 &&
            g.advanced.editStyle(g.advanced.rowCount() - 1) == ValueListModel::EditStyle::Plain)
            g.advanced.setValue(g.advanced.rowCount() - 1, "8");
        const bool saved = SaveProfile(path, g.constAll(), &error);
        // With no rows there is nothing to write back, so even for binary bytes the save is
        // expected to succeed.
        if (text || rows == 0) {
            QVERIFY2(saved, qPrintable(error));
        } else {
            QVERIFY(!saved);
            // The error gives the path, then a colon and the reason.
            QVERIFY2(error.startsWith("Cannot write " + path + ": "), qPrintable(error));
            QCOMPARE(readAll(path), bytes);
        }
    }

    void saveAs() {
        const QString source = profile("src.cvp", kAviProfile);
        const QString destination = tmp_.filePath("copy.cvp");
        QFile old(destination);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
        old.close();

        Grids g;
        QVERIFY(LoadProfile(source, g.all(), nullptr));
        // A value set in code is saved just like a user edit.
        g.video.setValue(1, "999");
        QString error;
        // The destination's old content is replaced entirely by the source profile carrying the
        // grids' values; the source file is not touched.
        QVERIFY(SaveProfileAs(source, destination, g.constAll(), &error));
        QString expected = kAviProfile;
        expected.replace("Caption=1500\nValue=1500k", "Caption=999\nValue=999");
        QCOMPARE(readAll(destination), crlf(expected));
        QCOMPARE(readAll(source), crlf(kAviProfile));

        // onto itself: the profile is kept and saved
        QVERIFY(SaveProfileAs(destination, destination, g.constAll(), &error));
        QCOMPARE(readAll(destination), crlf(expected));

        // A missing source fails with "Cannot read" and writes nothing.
        QVERIFY(!SaveProfileAs(tmp_.filePath("none.cvp"), destination, g.constAll(), &error));
        QVERIFY(error.startsWith("Cannot read "));
        // source is a file, so no folder can be made at source/, and the write fails.
        const QString blocked = source + "/x.cvp"; // a file stands where the folder should be
        QVERIFY(!SaveProfileAs(source, blocked, g.constAll(), &error));
        QVERIFY(error.startsWith("Cannot write " + blocked));
        // Neither failed save has touched the destination.
        QCOMPARE(readAll(destination), crlf(expected));
    }
};

// No application object is made; everything here runs directly, without an event loop.
QTEST_APPLESS_MAIN(TestProfile)
#include "tst_profile.moc"
