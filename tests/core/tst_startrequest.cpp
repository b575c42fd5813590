// What a later start hands to the open window: any command line comes across as it was given, and
// a line that is not such a request (or one of a newer program) is refused.
#include "core/tasks/startrequest.h"

#include <QTest>

namespace {

// JSON written with single quotes, which read more easily inside a C++ text.
QByteArray Json(const char* text) {
    return QByteArray(text).replace('\'', '"');
}

} // namespace

class TestStartRequest : public QObject {
    Q_OBJECT

private slots:
    void commandLineComesAcrossUnchanged() {
        StartRequest sent;
        sent.args = {QStringLiteral("clip one.avi"),           QStringLiteral("-dash.mkv"),
                     QStringLiteral("quote\"back\\slash.mp4"), QStringLiteral("line\nbreak.avi"),
                     QStringLiteral("Café/日本語.mov"),        QString()};
        sent.workingDir = QStringLiteral("/home/u/Vidéos");
        sent.activationToken = QStringLiteral("token-1");
        const QByteArray line = SerializeStartRequest(sent);
        // One line, so the window reads a request to its end without knowing its length.
        QCOMPARE(line.count('\n'), 1);
        QVERIFY(line.endsWith('\n'));
        const std::optional<StartRequest> taken = ParseStartRequest(line);
        QVERIFY(taken);
        QCOMPARE(taken->args, sent.args);
        QCOMPARE(taken->workingDir, sent.workingDir);
        QCOMPARE(taken->activationToken, sent.activationToken);

        const std::optional<StartRequest> bare = ParseStartRequest(SerializeStartRequest({{}, "/", {}}));
        QVERIFY(bare && bare->args.isEmpty() && bare->activationToken.isEmpty());
    }

    void otherLinesAreRefused_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("b.avi\n");
        QTest::newRow("cut short") << Json("{'format':'reelwright start','version':1,'args':['a");
        QTest::newRow("another format")
            << Json("{'format':'reelwright task list','version':1,'args':[],'workingDir':'/'}");
        QTest::newRow("newer") << Json(
            "{'format':'reelwright start','version':2,'args':[],'workingDir':'/'}");
        QTest::newRow("version as text")
            << Json("{'format':'reelwright start','version':'1','args':[],'workingDir':'/'}");
        QTest::newRow("relative folder")
            << Json("{'format':'reelwright start','version':1,'args':[],'workingDir':'home'}");
        QTest::newRow("no folder") << Json("{'format':'reelwright start','version':1,'args':[]}");
        QTest::newRow("argument not text")
            << Json("{'format':'reelwright start','version':1,'args':[1],'workingDir':'/'}");
        QByteArray huge = Json("{'format':'reelwright start','version':1,'workingDir':'/','args':['");
        huge += QByteArray(kStartRequestMaxBytes, 'a') + "\"]}";
        QTest::newRow("too long") << huge;
    }
    void otherLinesAreRefused() {
        QFETCH(QByteArray, line);
        QVERIFY(!ParseStartRequest(line));
    }
};

QTEST_APPLESS_MAIN(TestStartRequest)
#include "tst_startrequest.moc"
