// Which profile the stored preferences choose, and a profile found by a name typed on a command line.

#include "core/profiles/catalogue.h"

#include <QTest>
#include <QVariant>

namespace {

const QString kFirstRun = QStringLiteral("MP4 - H.264 AAC");

std::optional<QString> NameOf(const QVariant& value) {
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<int> IndexOf(const QVariant& value) {
    return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void chosenIndex_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVariant>("storedName");  // invalid: no "Profile Name" key
        QTest::addColumn<QVariant>("storedIndex"); // invalid: no "Profile" key
        QTest::addColumn<int>("expected");

        const QStringList names{"AAA Small phone", "AVI - XviD MP3", kFirstRun, "WebM - VP9 Opus"};
        const QStringList withoutFirstRun{"AAA Small phone", "AVI - XviD MP3"};
        const QVariant none;
        // The name wins over an index that a changed catalogue has made wrong.
        QTest::newRow("name present") << names << QVariant("WebM - VP9 Opus") << QVariant(0) << 3;
        QTest::newRow("name present, no index") << names << QVariant("AAA Small phone") << none << 0;
        QTest::newRow("name gone: the first-run profile, not the index")
            << names << QVariant("Deleted") << QVariant(1) << 2;
        QTest::newRow("name gone, no first-run profile: the first")
            << withoutFirstRun << QVariant("Deleted") << QVariant(1) << 0;
        QTest::newRow("only an index (an older build's file)") << names << none << QVariant(1) << 1;
        QTest::newRow("only an index beyond the catalogue") << names << none << QVariant(4) << -1;
        QTest::newRow("only an index of nothing chosen") << names << none << QVariant(-1) << -1;
        // A window that had nothing chosen writes an empty name beside its index.
        QTest::newRow("empty name beside an index") << names << QVariant("") << QVariant(-1) << -1;
        QTest::newRow("nothing stored") << names << none << none << 2;
        QTest::newRow("nothing stored, no first-run profile") << withoutFirstRun << none << none << 0;
        QTest::newRow("empty catalogue, a name") << QStringList{} << QVariant(kFirstRun) << QVariant(0) << -1;
        QTest::newRow("empty catalogue, an index") << QStringList{} << none << QVariant(0) << -1;
        QTest::newRow("empty catalogue, nothing stored") << QStringList{} << none << none << -1;
    }
    void chosenIndex() {
        QFETCH(QStringList, names);
        QFETCH(QVariant, storedName);
        QFETCH(QVariant, storedIndex);
        QFETCH(int, expected);
        QCOMPARE(Catalogue::ChosenIndex(names, NameOf(storedName), IndexOf(storedIndex)), expected);
    }

    // The catalogue keeps names that differ only in letter case apart; a typed name finds its own
    // first.
    void find_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact") << "mkv" << 1;
        QTest::newRow("exact, the other case") << "MKV" << 0;
        QTest::newRow("letter case ignored: the first") << "Mkv" << 0;
        QTest::newRow("absent") << "mk" << -1;
    }
    void find() {
        QFETCH(QString, name);
        QFETCH(int, expected);
        QCOMPARE(Catalogue::Find({"MKV", "mkv", "MP4"}, name), expected);
    }
};

QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
