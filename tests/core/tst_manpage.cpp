// The manual page of reelwright-cli names every option the program takes, and no option it lost:
// the options of `reelwright-cli --help` against the tags of the page's OPTIONS section.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kPage = QStringLiteral("data/man/reelwright-cli.1.in");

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
    QStringList help_;
    QStringList page_;

private slots:
    void initTestCase() {
        QProcess cli;
        cli.start(QStringLiteral(RW_CLI), {QStringLiteral("--help")});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        help_ = HelpOptions(QString::fromUtf8(cli.readAllStandardOutput()));

        QFile page(QStringLiteral(RW_SOURCE_DIR "/") + kPage);
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.errorString()));
        page_ = PageOptions(QString::fromUtf8(page.readAll()));

        // Both readers must see the options at all, or the comparisons below prove nothing.
        QVERIFY2(help_.contains(QStringLiteral("--profile")) && help_.contains(QStringLiteral("-p")),
                 qPrintable(help_.join(u' ')));
        QVERIFY2(page_.contains(QStringLiteral("--profile")) && page_.contains(QStringLiteral("-p")),
                 qPrintable(page_.join(u' ')));
    }

    void optionOfHelpIsOnPage_data() {
        QTest::addColumn<QString>("option");
        for (const QString& option : help_)
            QTest::newRow(qPrintable(option)) << option;
    }
    void optionOfHelpIsOnPage() {
        QFETCH(QString, option);
        QVERIFY2(page_.contains(option),
                 qPrintable(QStringLiteral("option %1 of `reelwright-cli --help` is missing from %2: add a "
                                           ".TP entry for it to the OPTIONS section")
                                .arg(option, kPage)));
    }

    // Every kind of event the JSON report writes is named on the page.
    void everyJsonEventIsOnPage() {
        QFile source(QStringLiteral(RW_SOURCE_DIR "/cli/clireport.cpp"));
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.errorString()));
        const QString code = QString::fromUtf8(source.readAll());
        QFile file(QStringLiteral(RW_SOURCE_DIR "/") + kPage);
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
                     qPrintable(QStringLiteral("the JSON event %1 is missing from %2").arg(e, kPage)));
        }
    }

    void optionOnPageIsInHelp_data() {
        QTest::addColumn<QString>("option");
        for (const QString& option : page_)
            QTest::newRow(qPrintable(option)) << option;
    }
    void optionOnPageIsInHelp() {
        QFETCH(QString, option);
        QVERIFY2(help_.contains(option),
                 qPrintable(QStringLiteral("option %1 of %2 is not in `reelwright-cli --help`: the program "
                                           "no longer takes it; remove or rename it on the page")
                                .arg(option, kPage)));
    }
};

QTEST_GUILESS_MAIN(TestManPage)
#include "tst_manpage.moc"
