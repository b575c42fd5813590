// The manual pages name every option their program takes, and no option it lost: the options of
// `reelwright-cli --help` (and of `reelwright --help`, when the window is built) against the tags of
// the page's OPTIONS section.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// A program and its page.
struct Manual {
    QString program; // the executable
    QString page;    // below the source folder
    QStringList help; // the options of its --help
    QStringList tags; // the options of its page
};

// The option names ("-p", "--profile") of a token list such as "-p, --profile <NAME>".
QStringList OptionNames(const QString& text) {
    static const QRegularExpression name(QStringLiteral("(?<![\\w-])--?[A-Za-z0-9][\\w-]*"));
    QStringList names;
    for (auto it = name.globalMatch(text); it.hasNext();)
        names << it.next().captured();
    return names;
}

// The options of the help text: the first column of the lines between "Options:" and the next
// heading. Descriptions that wrap are indented further and never start the column.
QStringList HelpOptions(const QString& help) {
    static const QRegularExpression row(QStringLiteral("^  (-\\S.*?)(?:\\s{2,}|$)"));
    QStringList options;
    bool inOptions = false;
    for (const QString& line : help.split(u'\n')) {
        if (!line.startsWith(u' '))
            inOptions = line == QLatin1String("Options:");
        else if (const auto m = row.match(line); inOptions && m.hasMatch())
            options << OptionNames(m.captured(1));
    }
    return options;
}

// The options the page describes: the tag line after each .TP of the OPTIONS section.
QStringList PageOptions(const QString& page) {
    QStringList options;
    bool inOptions = false;
    bool tagNext = false;
    for (QString line : page.split(u'\n')) {
        if (line.startsWith(QLatin1String(".SH "))) {
            inOptions = line.mid(4).trimmed() == QLatin1String("OPTIONS");
            continue;
        }
        if (!inOptions)
            continue;
        if (tagNext) {
            // \- is the page's minus; \fI and friends switch the font of the argument.
            line.replace(QLatin1String("\\-"), QLatin1String("-"));
            line.remove(QRegularExpression(QStringLiteral("\\\\f[A-Z]")));
            options << OptionNames(line);
        }
        tagNext = line.startsWith(QLatin1String(".TP"));
    }
    return options;
}

} // namespace

class TestManPage : public QObject {
    Q_OBJECT
    QList<Manual> manuals_;

private slots:
    void initTestCase() {
        manuals_ << Manual{QStringLiteral(RW_CLI), QStringLiteral("data/man/reelwright-cli.1.in"), {}, {}};
#ifdef RW_WINDOW
        manuals_ << Manual{QStringLiteral(RW_WINDOW), QStringLiteral("data/man/reelwright.1.in"), {}, {}};
#endif
        for (Manual& manual : manuals_) {
            QProcess program;
            program.start(manual.program, {QStringLiteral("--help")});
            QVERIFY(program.waitForFinished(30000));
            QCOMPARE(program.exitCode(), 0);
            manual.help = HelpOptions(QString::fromUtf8(program.readAllStandardOutput()));

            QFile page(QStringLiteral(RW_SOURCE_DIR "/") + manual.page);
            QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.errorString()));
            manual.tags = PageOptions(QString::fromUtf8(page.readAll()));

            // Both readers must see the options at all, or the comparisons below prove nothing.
            QVERIFY2(manual.help.contains(QStringLiteral("--help")) && manual.help.contains(QStringLiteral("-h")),
                     qPrintable(manual.help.join(u' ')));
            QVERIFY2(manual.tags.contains(QStringLiteral("--help")) && manual.tags.contains(QStringLiteral("-h")),
                     qPrintable(manual.tags.join(u' ')));
        }
        QVERIFY(manuals_.first().help.contains(QStringLiteral("--profile")));
        QVERIFY(manuals_.first().tags.contains(QStringLiteral("--profile")));
    }

    void optionOfHelpIsOnPage_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("tags");
        for (const Manual& manual : manuals_) {
            for (const QString& option : manual.help)
                QTest::addRow("%s %s", qPrintable(QFileInfo(manual.program).fileName()), qPrintable(option))
                    << option << manual.page << manual.tags;
        }
    }
    void optionOfHelpIsOnPage() {
        QFETCH(QString, option);
        QFETCH(QString, page);
        QFETCH(QStringList, tags);
        QVERIFY2(tags.contains(option),
                 qPrintable(QStringLiteral("option %1 of the program's --help is missing from %2: add a "
                                           ".TP entry for it to the OPTIONS section")
                                .arg(option, page)));
    }

    // Every kind of event the JSON report writes is named on the page.
    void everyJsonEventIsOnPage() {
        QFile source(QStringLiteral(RW_SOURCE_DIR "/cli/clireport.cpp"));
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.errorString()));
        const QString code = QString::fromUtf8(source.readAll());
        QFile file(QStringLiteral(RW_SOURCE_DIR "/data/man/reelwright-cli.1.in"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(file.readAll()).replace(QLatin1String("\\-"), QLatin1String("-"));
        static const QRegularExpression event(QStringLiteral("\\{\\s*\"event\",([^}]*)\\}"));
        static const QRegularExpression name(QStringLiteral("\"([a-z-]+)\""));
        QStringList events;
        for (auto it = event.globalMatch(code); it.hasNext();)
            for (auto n = name.globalMatch(it.next().captured(1)); n.hasNext();)
                events << n.next().captured(1);
        QVERIFY2(events.contains(QStringLiteral("paused")) && events.contains(QStringLiteral("run-finished")),
                 qPrintable(events.join(u' ')));
        for (const QString& e : events) {
            const QRegularExpression onPage(QStringLiteral("^\\.BR? %1\\b").arg(QRegularExpression::escape(e)),
                                            QRegularExpression::MultilineOption);
            QVERIFY2(onPage.match(page).hasMatch(),
                     qPrintable(QStringLiteral("the JSON event %1 is missing from %2").arg(e, QStringLiteral("reelwright-cli.1"))));
        }
    }

    void optionOnPageIsInHelp_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("help");
        for (const Manual& manual : manuals_) {
            for (const QString& option : manual.tags)
                QTest::addRow("%s %s", qPrintable(QFileInfo(manual.program).fileName()), qPrintable(option))
                    << option << manual.page << manual.help;
        }
    }
    void optionOnPageIsInHelp() {
        QFETCH(QString, option);
        QFETCH(QString, page);
        QFETCH(QStringList, help);
        QVERIFY2(help.contains(option),
                 qPrintable(QStringLiteral("option %1 of %2 is not in the program's --help: the program "
                                           "no longer takes it; remove or rename it on the page")
                                .arg(option, page)));
    }
};

QTEST_GUILESS_MAIN(TestManPage)
#include "tst_manpage.moc"
