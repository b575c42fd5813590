// A profile's switches without a window: the shown defaults and "Caption=Value" settings.

#include "profiles/profilechoice.h"
#include "support/clips.h"

#include <QTemporaryDir>
#include <QTest>

class TestProfileChoice : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QString path_;

private slots:
    void initTestCase() {
        // One parameter of each kind: lists in two grids (one read-only), a plain editable and a
        // plain read-only one, and a list whose caption differs from its switch value.
        const QString text =
            QStringLiteral("[Main]\r\nType=mkv\r\nPara=5\r\n0=Video Size\r\n1=Bit Rate\r\n"
                           "2=Channels\r\n3=Threads\r\n4=Preset\r\n"
                           "[Video Size]\r\nSort=1\r\nCaption=Original Size,320x240,Custom Size,\r\n"
                           "Value=,320x240,,\r\nIndex=0\r\ncmd=-s\r\n"
                           "[Bit Rate]\r\nSort=1\r\nList=false\r\nCaption=1500\r\nValue=1500\r\ncmd=-b:v\r\n"
                           "[Channels]\r\nSort=2\r\nReadOnly=true\r\nCaption=Mono,Stereo,\r\n"
                           "Value=1,2,\r\nIndex=1\r\ncmd=-ac\r\n"
                           "[Threads]\r\nSort=3\r\nList=false\r\nReadOnly=true\r\nCaption=Auto\r\n"
                           "Value=0\r\ncmd=-threads\r\n"
                           "[Preset]\r\nSort=3\r\nCaption=Fast,Slow,\r\nValue=fast,slow,\r\nIndex=0\r\n"
                           "cmd=-preset\r\n");
        path_ = tmp_.filePath(QStringLiteral("p.cvp"));
        QVERIFY(WriteBytes(path_, text.toUtf8()));
    }

    void choose_data() {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("switches"); // empty: an error is expected
        QTest::addColumn<QString>("errorPart");

        const QString defaults = " -b:v 1500 -ac 2 -threads 0 -preset fast";
        QTest::newRow("shown defaults") << QStringList{} << defaults << "";
        QTest::newRow("pick-list value, caption and value case ignored")
            << QStringList{"video size=320X240"} << " -s 320x240 -b:v 1500 -ac 2 -threads 0 -preset fast"
            << "";
        QTest::newRow("read-only list still choosable")
            << QStringList{"Channels=Mono"} << " -b:v 1500 -ac 1 -threads 0 -preset fast"
            << "";
        QTest::newRow("plain editable takes any text")
            << QStringList{"Bit Rate=2400k"} << " -b:v 2400k -ac 2 -threads 0 -preset fast"
            << "";
        QTest::newRow("later setting wins, blanks around the caption")
            << QStringList{"Preset=Slow", " Preset =Fast"} << defaults << "";
        QTest::newRow("value is not offered") << QStringList{"Video Size=large"} << ""
                                              << "\"Video Size\" does not offer \"large\"; choices: Original "
                                                 "Size, 320x240, Custom Size";
        // What the window's frame-size dialog puts into the row, and not the choice that opens it.
        QTest::newRow("custom frame size")
            << QStringList{"Video Size=1000x500"} << " -s 1000x500 -b:v 1500 -ac 2 -threads 0 -preset fast"
            << "";
        QTest::newRow("custom size without a size") << QStringList{"Video Size=Custom Size"} << ""
                                                    << "give Video Size as WIDTHxHEIGHT";
        QTest::newRow("unknown caption") << QStringList{"Frame Rate=25"} << ""
                                         << "no parameter \"Frame Rate\"";
        QTest::newRow("no equals sign") << QStringList{"Preset"} << ""
                                        << "expected \"Caption=Value\"";
        QTest::newRow("empty caption") << QStringList{"=Fast"} << ""
                                       << "expected \"Caption=Value\"";
        QTest::newRow("read-only plain parameter") << QStringList{"Threads=4"} << ""
                                                   << "\"Threads\" cannot be changed";
        QTest::newRow("text the profile cannot hold") << QStringList{"Bit Rate=[x"} << ""
                                                      << "cannot hold";
    }
    void choose() {
        QFETCH(QStringList, settings);
        QFETCH(QString, switches);
        QFETCH(QString, errorPart);
        const QByteArray before = ReadBytes(path_);
        ProfileChoice choice;
        QString error;
        const bool ok = ChooseProfileSwitches(path_, settings, &choice, &error);
        if (errorPart.isEmpty()) {
            QVERIFY2(ok, qPrintable(error));
            QCOMPARE(choice.switches, switches);
            QCOMPARE(choice.profileExt, QStringLiteral(".mkv"));
        } else {
            QVERIFY(!ok);
            QVERIFY2(error.contains(errorPart), qPrintable(error));
            QVERIFY(!error.contains(u'\n'));
        }
        // The choices live in memory only: the profile keeps its Index lines.
        QVERIFY(ReadBytes(path_).contains("Index=0\r\ncmd=-preset") && before.contains("Index=0"));
    }

    void missingProfile() {
        ProfileChoice choice;
        QString error;
        QVERIFY(!ChooseProfileSwitches(tmp_.filePath("none.cvp"), {}, &choice, &error));
        QVERIFY(error.contains("does not exist"));
    }
};

QTEST_APPLESS_MAIN(TestProfileChoice)
#include "tst_profilechoice.moc"
