// The switch text built from a profile and the values the grids show.

#include "core/profiles/switches.h"
#include "core/profiles/valuelistmodel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One parameter of a test profile: its section name, the lines under that section, and the text a
// grid shows as chosen.
struct Param {
    QString name;
    QString section; // the parameter's section body, "\n" between lines
    QString shown;   // what the video grid shows for it
};

// Parameter definitions of the worked examples; all live in the video grid (Sort=1).
const QList<Param>& examples() {
    // Caption and Value lists end with a comma. The Value item at the same position as the chosen
    // Caption is what follows cmd.
    static const QList<Param> list{
        {"P1", "List=true\nCaption=Low,High,\nValue=100,200,\ncmd=-a", "High"},
        {"P2", "Caption=320x240,Custom Size,\nValue=320x240,,\ncmd=-b", "640x480"},
        {"P3", "Caption=Original Size,320x240,\nValue=,320x240,\ncmd=-b", "Original Size"},
        {"P4", "Caption=No,Yes,\nValue=,\\,\ncmd=-c", "Yes"},
        {"P5", "Caption=No,Yes,\nValue=,\\,\ncmd=-c", "No"},
        {"P6", "List=false\nReadOnly=true\nCaption=Automatic\nValue=7\ncmd=-d", "Automatic"},
        {"P7", "List=false\nCaption=1500\nValue=1500\ncmd=-e", "2000"},
        {"P8", "List=false\nCaption=25\nValue=25\ncmd=", "25"},
        {"P9", "Caption=Low,High,\nValue=100,200,\ncmd=-f", "high"},
    };
    return list;
}

// Finds an example by name; qFatal ends the run for a name that is not listed.
const Param& example(const QString& name) {
    for (const Param& p : examples()) {
        if (p.name == name)
            return p;
    }
    qFatal("no example %s", qPrintable(name));
}

} // namespace

// tmp_ holds the profile files for as long as the test object lives.
class TestSwitches : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

    // A profile of the given parameters with their "Sort" lines.
    QString writeProfile(const QList<Param>& params, const QString& sortLine = "Sort=1") {
        // Para gives the count, numbered lines give the names in order, then each parameter gets
        // one section starting with the Sort line.
        QString text = QStringLiteral("[Main]\nType=mp4\nPara=%1\n").arg(params.size());
        for (int i = 0; i < params.size(); ++i)
            text += QStringLiteral("%1=%2\n").arg(i).arg(params[i].name);
        for (const Param& p : params)
            text += "[" + p.name + "]\n" + sortLine + "\n" + p.section + "\n";
        // Every call writes the same file, so each write replaces the previous profile.
        const QString path = tmp_.filePath("p.cvp");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8().replace("\n", "\r\n"));
        return path;
    }

private slots:
    void examples_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("piece");
        // High is the second caption, so the second Value, 200, is used.
        QTest::newRow("P1 pick list") << "P1"
                                      << " -a 200";
        // 640x480 matches no caption; the Custom Size item has an empty Value, so the shown text
        // is passed through.
        QTest::newRow("P2 custom size passed through") << "P2"
                                                       << " -b 640x480";
        // Original Size has an empty Value, so no switch is produced.
        QTest::newRow("P3 empty Value item") << "P3"
                                             << "";
        // A Value of a single backslash gives the switch alone, with a trailing space.
        QTest::newRow("P4 backslash: switch alone") << "P4"
                                                    << " -c ";
        QTest::newRow("P5 empty Value item") << "P5"
                                             << "";
        // A read-only plain parameter gives its Value 7, whatever the grid shows.
        QTest::newRow("P6 read-only plain uses Value") << "P6"
                                                       << " -d 7";
        QTest::newRow("P7 typed plain value") << "P7"
                                              << " -e 2000";
        QTest::newRow("P8 no cmd") << "P8"
                                   << "";
        // high matches High.
        QTest::newRow("P9 caption case ignored") << "P9"
                                                 << " -f 200";
    }
    void examples() {
        QFETCH(QString, name);
        QFETCH(QString, piece);
        const Param& p = example(name);
        ValueListModel video, audio, advanced;
        // Only the video grid gets the row; the audio and advanced grids stay empty.
        video.appendRow(p.name, p.shown);
        QCOMPARE(BuildSwitches(writeProfile({p}), {&video, &audio, &advanced}), piece);
    }

    void combination() {
        ValueListModel video, audio, advanced;
        QList<Param> params;
        for (const char* name : {"P1", "P4", "P6"}) {
            params.append(example(name));
            video.appendRow(name, example(name).shown);
        }
        const QString path = writeProfile(params);
        // Pieces follow the profile's order, and P4's trailing space gives the double space before
        // -d.
        QCOMPARE(BuildSwitches(path, {&video, &audio, &advanced}), QStringLiteral(" -a 200 -c  -d 7"));
        // the text given is extended, not replaced
        QCOMPARE(BuildSwitches(path, {&video, &audio, &advanced}, " -x"),
                 QStringLiteral(" -x -a 200 -c  -d 7"));
    }

    // Format and Join compose one switch from several parameters (a filter chain in one "-vf").
    void composed_data() {
        QTest::addColumn<QStringList>("sections"); // one per parameter D, S, A, in this order
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("result");
        const QString deint = "Caption=No,Yes,\nValue=,yadif,\nJoin=,\ncmd=-vf";
        const QString size = "Caption=Original Size,640x360,Custom Size,\nValue=iw:ih,640x360,,\n"
                             "Format=scale=%1:fit\nJoin=,\ncmd=-vf";
        const QString rate = "Caption=Low,High,\nValue=100,200,\ncmd=-a";
        // Deinterlacing set to No gives nothing, so the scale piece stands alone.
        QTest::newRow("format wraps the Value item")
            << QStringList{deint, size, rate} << QStringList{"No", "640x360", "High"}
            << " -vf scale=640x360:fit -a 200";
        QTest::newRow("format wraps a typed custom size")
            << QStringList{deint, size, rate} << QStringList{"No", "96x64", "High"}
            << " -vf scale=96x64:fit -a 200";
        // yadif and scale share the cmd -vf with Join, so scale joins yadif's piece with a comma
        // even though the rate lies between them.
        QTest::newRow("joined into the earlier piece")
            << QStringList{deint, rate, size} << QStringList{"Yes", "High", "Original Size"}
            << " -vf yadif,scale=iw:ih:fit -a 200";
        // With no earlier -vf piece to join, scale stays in its own place after -a.
        QTest::newRow("nothing earlier to join: stands in its place")
            << QStringList{deint, rate, size} << QStringList{"No", "Low", "Original Size"}
            << " -a 100 -vf scale=iw:ih:fit";
        QString separate = size;
        separate.remove("Join=,\n");
        // Without a Join line, the second -vf is a piece of its own.
        QTest::newRow("without Join: a piece of its own")
            << QStringList{deint, separate, rate} << QStringList{"Yes", "Original Size", "Low"}
            << " -vf yadif -vf scale=iw:ih:fit -a 100";
        QTest::newRow("escaped brackets and commas")
            << QStringList{"Caption=No,Yes,\nValue=,split%5Ba%5D%5Bb%5D;%5Ba%5D%5Bb%5Dhstack,\nJoin=,\ncmd=-"
                           "vf",
                           "Caption=Low,\nValue=1%2c2,\nFormat=x=%1:y=%25\ncmd=-z", rate}
            << QStringList{"Yes", "Low", "High"} << " -vf split[a][b];[a][b]hstack -z x=1,2:y=% -a 200";
        // The backslash piece is a bare -vf that the Format does not wrap, and scale does not join
        // into it.
        QTest::newRow("a switch alone is neither formatted nor joined")
            << QStringList{"Caption=No,Yes,\nValue=,\\,\nFormat=x%1\ncmd=-vf", size, rate}
            << QStringList{"Yes", "Original Size", "Low"} << " -vf  -vf scale=iw:ih:fit -a 100";
    }
    void composed() {
        QFETCH(QStringList, sections);
        QFETCH(QStringList, shown);
        QFETCH(QString, result);
        ValueListModel video, audio, advanced;
        QList<Param> params;
        const QStringList names{"D", "S", "A"};
        // Names are given by position, so in rows that reorder the sections, S may carry the rate.
        for (int i = 0; i < sections.size(); ++i) {
            params.append({names[i], sections[i], shown[i]});
            video.appendRow(names[i], shown[i]);
        }
        QCOMPARE(BuildSwitches(writeProfile(params), {&video, &audio, &advanced}), result);
    }

    void gridChoice_data() {
        QTest::addColumn<QString>("sortLine");
        QTest::addColumn<int>("grid");
        QTest::newRow("video") << "Sort=1" << 0;
        QTest::newRow("audio") << "Sort=2" << 1;
        QTest::newRow("advanced") << "Sort=3" << 2;
        QTest::newRow("other Sort: advanced") << "Sort=9" << 2;
        QTest::newRow("no Sort: advanced") << "" << 2;
    }
    void gridChoice() {
        QFETCH(QString, sortLine);
        QFETCH(int, grid);
        std::array<ValueListModel, 3> grids;
        // Only the grid that the Sort line selects shows High, so -a 200 proves which grid was
        // read.
        for (int i = 0; i < 3; ++i)
            grids[i].appendRow("P1", i == grid ? "High" : "Low");
        const QString path = writeProfile({example("P1")}, sortLine);
        QCOMPARE(BuildSwitches(path, {&grids[0], &grids[1], &grids[2]}), QStringLiteral(" -a 200"));
    }

    void oddParameters_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("result");
        // c has no Value item, so no switch results.
        QTest::newRow("caption without Value item") << "Caption=a,b,c,\nValue=1,2,\ncmd=-z"
                                                    << "c"
                                                    << "";
        // Without its trailing comma, the Caption list does not count c as a caption, so c goes
        // through as typed.
        QTest::newRow("lost last caption passed through") << "Caption=a,b,c\nValue=1,2,3,\ncmd=-z"
                                                          << "c"
                                                          << " -z c";
        // Captions are compared without case, and the first match, a, wins with Value 1.
        QTest::newRow("first equal caption wins") << "Caption=a,A,\nValue=1,2,\ncmd=-z"
                                                  << "A"
                                                  << " -z 1";
        // A read-only list still follows the shown pick.
        QTest::newRow("read-only list follows the pick") << "ReadOnly=1\nCaption=a,b,\nValue=1,2,\ncmd=-z"
                                                         << "b"
                                                         << " -z 2";
        // A read-only plain parameter gives its Value 5 and ignores the grid's 9.
        QTest::newRow("read-only plain ignores grid") << "List=0\nReadOnly=1\nCaption=x\nValue=5\ncmd=-z"
                                                      << "9"
                                                      << " -z 5";
        // An empty typed value gives no switch.
        QTest::newRow("empty typed value") << "List=0\nCaption=x\nValue=5\ncmd=-z"
                                           << ""
                                           << "";
        QTest::newRow("no captions, nothing shown") << "cmd=-z"
                                                    << ""
                                                    << "";
    }
    void oddParameters() {
        QFETCH(QString, section);
        QFETCH(QString, shown);
        QFETCH(QString, result);
        ValueListModel video, audio, advanced;
        video.appendRow("Q", shown);
        QCOMPARE(BuildSwitches(writeProfile({{"Q", section, shown}}), {&video, &audio, &advanced}), result);
    }

    void noSwitches() {
        ValueListModel video, audio, advanced;
        video.appendRow("P1", "High");
        // A missing file gives empty text.
        QCOMPARE(BuildSwitches(tmp_.filePath("gone.cvp"), {&video, &audio, &advanced}), QString());
        // An empty path returns the given text unchanged.
        QCOMPARE(BuildSwitches(QString(), {&video, &audio, &advanced}, " -keep"), QStringLiteral(" -keep"));
        QString path = writeProfile({example("P1")});
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // This profile has no Type line and gives Para=0; it yields no switches.
        f.write(
            "[Main]\r\nPara=0\r\n0=P1\r\n[P1]\r\nSort=1\r\nCaption=Low,High,\r\nValue=1,2,\r\ncmd=-a\r\n");
        f.close();
        QCOMPARE(BuildSwitches(path, {&video, &audio, &advanced}), QString());
        // grids that are missing show nothing
        QCOMPARE(BuildSwitches(writeProfile({example("P6"), example("P1")}), {nullptr, nullptr, nullptr}),
                 QStringLiteral(" -d 7"));
    }
};

QTEST_APPLESS_MAIN(TestSwitches)
#include "tst_switches.moc"
