// The window program's command line: --help, --version and an unknown option are answered before
// anything else happens (the real program, run with no display at all), and the rest of the command
// line is sorted into Qt's options and the files to add.

#include "gui/mainwindow/windowprogram.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(WindowArguments::Action)

class TestWindowCommandLine : public QObject {
    Q_OBJECT

private slots:
    void sorts_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<WindowArguments::Action>("action");
        QTest::addColumn<QStringList>("qtOptions");
        QTest::addColumn<QStringList>("files");
        // The expected text only has to appear somewhere in the answer; an empty string matches
        // any answer.
        QTest::addColumn<QString>("text"); // a part of it
        using A = WindowArguments::Action;
        QTest::newRow("files") << QStringList{"a.mp4", "clips/"} << A::Open << QStringList{}
                               << QStringList{"a.mp4", "clips/"} << "";
        // --help wins even after a file name, and the file is not kept.
        QTest::newRow("help") << QStringList{"a.mp4", "--help"} << A::Help << QStringList{} << QStringList{}
                              << "Usage: reelwright";
        QTest::newRow("short help") << QStringList{"-h"} << A::Help << QStringList{} << QStringList{} << "--version";
        QTest::newRow("version") << QStringList{"--version"} << A::Version << QStringList{} << QStringList{}
                                 << "reelwright 9.9\n";
        // One unknown option turns the whole command line into an error, even with files on either
        // side.
        QTest::newRow("unknown option") << QStringList{"a.mp4", "--frobnicate", "b.mp4"} << A::Error
                                        << QStringList{} << QStringList{} << "unknown option --frobnicate";
        // A name that starts with "./" is a file, even though a dash follows.
        QTest::newRow("a name with a dash, as ./-name")
            << QStringList{"./-clip.mp4"} << A::Open << QStringList{} << QStringList{"./-clip.mp4"} << "";
        // After "--", every argument is a file, even "--help".
        QTest::newRow("names after --") << QStringList{"--", "-clip.mp4", "--help"} << A::Open << QStringList{}
                                        << QStringList{"-clip.mp4", "--help"} << "";
        // Qt's options and their values are passed through in the order given; the one file
        // between them is taken out.
        QTest::newRow("Qt's options, one or two dashes, with values")
            << QStringList{"-style", "fusion", "a.mp4", "--platform", "offscreen", "-reverse",
                           "-stylesheet=x.qss"}
            << A::Open << QStringList{"-style", "fusion", "--platform", "offscreen", "-reverse", "-stylesheet=x.qss"}
            << QStringList{"a.mp4"} << "";
        // The error names the option whose value is missing.
        QTest::newRow("Qt's option without its value")
            << QStringList{"a.mp4", "-platform"} << A::Error << QStringList{} << QStringList{} << "-platform";
    }
    void sorts() {
        QFETCH(QStringList, args);
        QFETCH(WindowArguments::Action, action);
        QFETCH(QStringList, qtOptions);
        QFETCH(QStringList, files);
        QFETCH(QString, text);
        // The version is passed in, so the version row can expect "reelwright 9.9".
        const WindowArguments parsed = ParseWindowArguments(args, QStringLiteral("9.9"));
        QCOMPARE(parsed.action, action);
        QVERIFY2(parsed.text.contains(text), qPrintable(parsed.text));
        // An error answer must fit on one line.
        if (action == WindowArguments::Action::Error)
            QVERIFY(!parsed.text.contains(u'\n'));
        // Options and files are compared only for Open; for the other actions they are not
        // checked.
        if (action == WindowArguments::Action::Open) {
            QCOMPARE(parsed.qtOptions, qtOptions);
            QCOMPARE(parsed.files, files);
        }
    }

    // The real program, with no display and its own empty folders: it answers and ends, and leaves
    // no trace (no task list, no lock, no socket for later starts).
    void answersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: reelwright [options]" << "";
        QTest::newRow("-h") << QStringList{"-h", "clip.mp4"} << 0 << "  -h, --help" << "";
        // The version macro is joined to the literals around it at compile time.
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "reelwright " RW_PROJECT_VERSION "\n" << "";
        // An unknown option exits with code 2 and writes only to the error stream.
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                        << "reelwright: unknown option --frobnicate (see --help)\n";
    }
    void answersWithoutADisplay() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no display variables set, the program cannot start a window, so it must answer
        // before it tries to.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert("HOME", home.path());
        // These folders point inside the temporary home but are not created, so any write by the
        // program would show up in the final listing.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(home.path());
        // RW_WINDOW is the path of the real program to run.
        program.start(QStringLiteral(RW_WINDOW), args);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
        // An empty expectation means nothing at all may be printed.
        if (out.isEmpty())
            QVERIFY2(stdOut.isEmpty(), qPrintable(stdOut));
        else
            QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        // The error stream must match exactly, not just contain the text.
        QCOMPARE(stdErr, err);
        // Hidden entries are included, so a dot-file or lock left behind also fails the test.
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{});
    }
};

// Only the parser and a child process are tested here, so no widgets and no display are needed.
QTEST_GUILESS_MAIN(TestWindowCommandLine)
#include "tst_windowcommandline.moc"
