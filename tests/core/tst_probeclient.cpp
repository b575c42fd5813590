// The probe client against the fake prober, which fails, crashes or hangs on the file a test names:
// results by path and in order, a crash or a hang costs one path its fields and never the others,
// a missing prober, and no prober outlives its client or the program. Also the reply reader.
#include "core/probing/probeclient.h"
#include "support/clips.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

struct Outcome {
    QString length, size, error;
};

// Collects what a client delivers, in order.
struct Results {
    QStringList order;
    QHash<QString, Outcome> byPath;
    explicit Results(ProbeClient& client) {
        QObject::connect(&client, &ProbeClient::probed,
                         [this](const QString& path, const ProbeResult& result, const QString& error) {
                             order << path;
                             byPath[path] = {result.LengthText, result.SizeText, error};
                         });
    }
};

// Running, as opposed to gone or a zombie nobody reaped yet.
bool Running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    return QString::fromLatin1(stat.readAll()).section(u')', 1).trimmed().left(1) != QLatin1String("Z");
}

} // namespace

class TestProbeClient : public QObject {
    Q_OBJECT
private slots:
    void parseReply_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("streams");
        const QByteArray p = QByteArray("/v/a\nb.avi").toHex();
        const QByteArray streams = QByteArray("v:-:h264: s:b:dvd_subtitle:deu").toHex();
        QTest::newRow("full") << "R " + p + " " + QByteArray("00:00:03.00").toHex() + " " +
                                     QByteArray(" 320x240").toHex() + " - " + streams
                              << true << QByteArray("/v/a\nb.avi") << "00:00:03.00"
                              << " 320x240"
                              << ""
                              << "v:-:h264: s:b:dvd_subtitle:deu";
        QTest::newRow("failed") << "R " + p + " - - " + QByteArray("No such file").toHex() + " -" << true
                                << QByteArray("/v/a\nb.avi") << ""
                                << ""
                                << "No such file"
                                << "";
        QTest::newRow("bytes that are not UTF-8 in the path")
            << QByteArray("R 2f78ff - - - -") << true << QByteArray("/x\xff") << ""
            << ""
            << ""
            << "";
        const QList<std::pair<const char*, QByteArray>> refused = {
            {"empty line", QByteArray()},
            {"five fields (a prober of an older build)", "R " + p + " - - -"},
            {"seven fields", "R " + p + " - - - - -"},
            {"other tag", "X " + p + " - - - -"},
            {"empty field", "R " + p + "  - - -"},
            {"odd hex", "R 2f7 - - - -"},
            {"upper-case hex", "R 2F78 - - - -"},
            {"not hex", "R 2fzz - - - -"},
            {"carriage return", "R " + p + " - - - -\r"},
        };
        for (const auto& [name, line] : refused)
            QTest::newRow(name) << line << false << QByteArray() << ""
                                << ""
                                << ""
                                << "";
    }
    void parseReply() {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        const std::optional<ProbeReply> reply = ParseProbeReply(line);
        QCOMPARE(reply.has_value(), valid);
        if (!valid)
            return;
        QFETCH(QByteArray, path);
        QFETCH(QString, length);
        QFETCH(QString, size);
        QFETCH(QString, error);
        QFETCH(QString, streams);
        QCOMPARE(reply->path, path);
        QCOMPARE(reply->length, length);
        QCOMPARE(reply->size, size);
        QCOMPARE(reply->error, error);
        QCOMPARE(reply->streams, streams);
        QCOMPARE(EncodeProbeRequest(path), path.toHex() + '\n');
    }

    void resultsComeByPathInOrder() {
        ProbeClient client(QStringLiteral(RW_FAKE_PROBER));
        Results results(client);
        QSignalSpy idle(&client, &ProbeClient::idle);
        QStringList paths;
        for (int i = 0; i < 12; ++i)
            paths << QStringLiteral("/v/clip %1.avi").arg(i);
        paths.insert(5, QStringLiteral("/v/bad.avi"));
        paths << QStringLiteral("/v/-x \"q\" 'é'\nline.avi");
        for (const QString& p : paths)
            client.probe(p);
        QVERIFY(results.order.isEmpty()); // never inside probe()
        QVERIFY(client.isPending(paths.first()));

        QVERIFY(idle.wait(10000));
        QCOMPARE(idle.count(), 1);
        QCOMPARE(results.order, paths);
        QCOMPARE(client.pendingCount(), 0);
        QVERIFY(!client.isPending(paths.first()));
        for (const QString& p : paths) {
            const Outcome o = results.byPath[p];
            if (p.contains(QLatin1String("bad"))) {
                QCOMPARE(o.length, QString());
                QCOMPARE(o.size, QString());
                QVERIFY(!o.error.isEmpty());
            } else {
                QCOMPARE(o.length, QStringLiteral("00:00:10.00"));
                QCOMPARE(o.size, QStringLiteral(" 320x240"));
                QCOMPARE(o.error, QString());
            }
        }
        QCOMPARE(client.startCount(), 1);
    }

    // A crash or a hang costs the file it happened on its fields; the prober is started again and
    // every other file, before and after it, gets its own result. A file the prober dies on is asked
    // again once of a new prober (the first death may not have been its doing), so a crash takes two
    // probers; a hang is ended by the time limit once.
    void faultCostsOnePath_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("faulty");
        QTest::addColumn<int>("starts");
        QTest::newRow("crash in the middle")
            << QStringList{"/v/a.avi", "/v/crash.avi", "/v/b.avi", "/v/c.avi"} << "/v/crash.avi" << 3;
        QTest::newRow("crash first") << QStringList{"/v/crash.avi", "/v/a.avi", "/v/b.avi"} << "/v/crash.avi"
                                     << 3;
        QTest::newRow("crash last") << QStringList{"/v/a.avi", "/v/crash.avi"} << "/v/crash.avi" << 2;
        QTest::newRow("hang in the middle")
            << QStringList{"/v/a.avi", "/v/hang.avi", "/v/b.avi", "/v/c.avi"} << "/v/hang.avi" << 2;
        QTest::newRow("hang last") << QStringList{"/v/a.avi", "/v/hang.avi"} << "/v/hang.avi" << 1;
    }
    void faultCostsOnePath() {
        QFETCH(QStringList, paths);
        QFETCH(QString, faulty);
        ProbeClient client(QStringLiteral(RW_FAKE_PROBER));
        client.setTimeLimit(500);
        Results results(client);
        QSignalSpy idle(&client, &ProbeClient::idle);
        for (const QString& p : paths)
            client.probe(p);
        QVERIFY(idle.wait(10000));
        QCOMPARE(results.order, paths);
        for (const QString& p : paths) {
            const Outcome o = results.byPath[p];
            if (p == faulty) {
                QCOMPARE(o.length, QString());
                QCOMPARE(o.size, QString());
                QVERIFY(!o.error.isEmpty());
            } else {
                QCOMPARE(o.length, QStringLiteral("00:00:10.00"));
                QCOMPARE(o.error, QString());
            }
        }
        QTEST(client.startCount(), "starts");
    }

    // A prober killed from outside between two requests: the next path is answered by a new prober,
    // whether the client saw the death before it sent that path or sent it to the dead prober.
    void proberKilledFromOutsideIsStartedAgain_data() {
        QTest::addColumn<bool>("noticed"); // the client has seen the prober end before the next path
        QTest::newRow("death noticed first") << true;
        QTest::newRow("next path sent to the dead prober") << false;
    }
    void proberKilledFromOutsideIsStartedAgain() {
        QFETCH(bool, noticed);
        ProbeClient client(QStringLiteral(RW_FAKE_PROBER));
        Results results(client);
        client.probe(QStringLiteral("/v/pid.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(results.order.size(), 1, 30000);
        const qint64 pid = results.byPath[QStringLiteral("/v/pid.avi")].length.toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(client.hasProber());
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        if (noticed) {
            QTRY_VERIFY_WITH_TIMEOUT(!client.hasProber(), 30000);
        } else {
            // Gone for the system, while the client, which has not run its event loop since, still
            // takes it for alive: the next path goes to a prober that is dead.
            QDeadlineTimer deadline(30000);
            while (Running(pid) && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            QVERIFY(!Running(pid));
            QVERIFY(client.hasProber());
        }
        client.probe(QStringLiteral("/v/a.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(results.order.size(), 2, 30000);
        QCOMPARE(results.byPath[QStringLiteral("/v/a.avi")].error, QString());
        QCOMPARE(results.byPath[QStringLiteral("/v/a.avi")].length, QStringLiteral("00:00:10.00"));
        QCOMPARE(client.startCount(), 2);
    }

    void missingProberGivesEmptyFields() {
        QTemporaryDir dir;
        ProbeClient client(dir.path() + QStringLiteral("/reelwright-probe"));
        Results results(client);
        QSignalSpy idle(&client, &ProbeClient::idle);
        const QStringList paths{"/v/a.avi", "/v/b.avi", "/v/c.avi"};
        for (const QString& p : paths)
            client.probe(p);
        QVERIFY(idle.wait(5000));
        QCOMPARE(results.order, paths);
        for (const QString& p : paths) {
            QCOMPARE(results.byPath[p].length, QString());
            QVERIFY(!results.byPath[p].error.isEmpty());
        }
    }

    void noProberOutlivesItsClient() {
        auto client = std::make_unique<ProbeClient>(QStringLiteral(RW_FAKE_PROBER));
        Results results(*client);
        client->probe(QStringLiteral("/v/pid.avi"));
        client->probe(QStringLiteral("/v/hang.avi"));
        QTRY_COMPARE(results.order.size(), 1);
        const qint64 pid = results.byPath[QStringLiteral("/v/pid.avi")].length.toLongLong();
        QVERIFY(Running(pid));
        client.reset(); // while the prober hangs on a file
        QVERIFY(!Running(pid));
    }

    void noProberOutlivesTheProgram() {
        QProcess parent;
        parent.start(QStringLiteral(RW_PROBER_PARENT), {QStringLiteral(RW_FAKE_PROBER)});
        QVERIFY(parent.waitForFinished(10000));
        QCOMPARE(parent.exitStatus(), QProcess::CrashExit);
        const QString out = QString::fromUtf8(parent.readAllStandardOutput());
        const qint64 pid = out.section(QStringLiteral("pid "), 1).section(u'\n', 0, 0).toLongLong();
        QVERIFY2(pid > 0, qPrintable(out));
        QTRY_VERIFY_WITH_TIMEOUT(!Running(pid), 5000);
    }
};

QTEST_GUILESS_MAIN(TestProbeClient)
#include "tst_probeclient.moc"
