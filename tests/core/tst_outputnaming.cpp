// Output names of a run: the rename rule, collisions within a run, sources reached by other
// spellings, and the temporary name.

#include "core/output/outputnaming.h"

#include <QtTest>

// Each test function runs on a tree of its own, because init builds a new root_ before each one
// and drops the previous tree with it.
class TestOutputNaming : public QObject {
    Q_OBJECT
private slots:
    void init();
    void target_data();
    void target();
    void tempName();
    void tempNamePattern_data();
    void tempNamePattern();
    void safeSubfolder_data();
    void safeSubfolder();
    void moveIntoPlace_data();
    void moveIntoPlace();
    void replacedFileGoesToTheTrash();
    void noTrashKeepsTheEarlierFile();

private:
    // Joins the root and the relative path with one '/' and does not clean the path, so spellings
    // such as "out/../src" and "src/." reach the code under test exactly as written. Expected
    // values pass through abs in the same way.
    QString abs(const QString& rel) const { return root_->path() + u'/' + rel; }
    // Replaced in each init. Destroying the previous QTemporaryDir removes its folder, which by
    // default takes every file of the last test with it.
    std::unique_ptr<QTemporaryDir> root_;
};

// Opening with WriteOnly truncates an existing file, so Touch can overwrite a holder with new
// bytes. The default "x" is the content that later checks expect to find in src/clip.mp4.
static void Touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// root/src/clip.mp4 (a source), root/src/alias.mp4 -> clip.mp4, root/link -> src, root/out/
void TestOutputNaming::init() {
    // Made again before every test function and every data row, so files touched by one row are
    // never seen by the next.
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    QDir dir(root_->path());
    QVERIFY(dir.mkdir(QStringLiteral("src")));
    QVERIFY(dir.mkdir(QStringLiteral("out")));
    Touch(abs(QStringLiteral("src/clip.mp4")));
    // The link's target is relative, so it resolves against src/ and alias.mp4 reaches
    // src/clip.mp4 without naming it.
    QVERIFY(QFile::link(QStringLiteral("clip.mp4"), abs(QStringLiteral("src/alias.mp4"))));
    // An absolute link to the folder, so "link/clip.mp4" names the same source file by a second
    // spelling.
    QVERIFY(QFile::link(abs(QStringLiteral("src")), abs(QStringLiteral("link"))));
    // A home of the test's own, on the file system of the outputs: replaced files go to its trash.
    QVERIFY(dir.mkpath(QStringLiteral("home/data")));
    qputenv("HOME", QFile::encodeName(abs(QStringLiteral("home"))));
    // With this, the trash tests expect home/data/Trash. noTrashKeepsTheEarlierFile points it
    // elsewhere for its own run.
    qputenv("XDG_DATA_HOME", QFile::encodeName(abs(QStringLiteral("home/data"))));
}

// Each row describes one call to targetFor. Row is the task's index in the run, and the rename
// suffixes are built from it.
void TestOutputNaming::target_data() {
    QTest::addColumn<QString>("outDir");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("profileExt");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QStringList>("existing"); // files made before the run
    QTest::addColumn<QStringList>("earlier");  // new names of earlier tasks of the run, rows 0, 1, ...
    QTest::addColumn<QStringList>("sources");  // further sources of the run
    QTest::addColumn<QString>("expected");

    const QString clip = QStringLiteral("src/clip.mp4");
    const QStringList none;
    // Holds the plain name, so the rows that use it show what overwrite and rename do when that
    // name is taken.
    const QStringList aExists{QStringLiteral("out/a.mp4")};

    QTest::newRow("plain") << "out"
                           << "a"
                           << ".mp4" << clip << 0 << false << none << none << none << "out/a.mp4";
    // A trailing '/' on the folder is not doubled in the result.
    QTest::newRow("folder ending in /")
        << "out/"
        << "a"
        << ".mp4" << clip << 0 << false << none << none << none << "out/a.mp4";
    // Without rename, an existing file does not move the name, because that file is written over
    // later.
    QTest::newRow("exists, overwrite keeps the name")
        << "out"
        << "a"
        << ".mp4" << clip << 2 << false << aExists << none << none << "out/a.mp4";
    // The suffix is the row index plus one: row 2 gives "_3". The extension comes from profileExt,
    // not from the ".mp4" the task was built with.
    QTest::newRow("exists, rename: row index 2 gives a_3 with the profile's extension")
        << "out"
        << "a"
        << ".avi" << clip << 2 << true << QStringList{"out/a.avi"} << none << none << "out/a_3.avi";
    // Once "a_3" is taken, a second suffix counts up from 2: a_3_2 is taken too, so the result is
    // a_3_3.
    QTest::newRow("rename: indexed names taken too")
        << "out"
        << "a"
        << ".mp4" << clip << 2 << true << QStringList{"out/a.mp4", "out/a_3.mp4", "out/a_3_2.mp4"} << none
        << none << "out/a_3_3.mp4";
    QTest::newRow("rename: free name stays")
        << "out"
        << "a"
        << ".mp4" << clip << 0 << true << none << none << none << "out/a.mp4";
    // Even without rename, the output may not be the input itself, so row 0 gets "_1".
    QTest::newRow("names the source")
        << "src"
        << "clip"
        << ".mp4" << clip << 0 << false << none << none << none << "src/clip_1.mp4";
    // The clash is found regardless of letter case, while the result keeps the case that was
    // typed.
    QTest::newRow("names the source, other letter case")
        << "src"
        << "CLIP"
        << ".mp4" << clip << 0 << false << none << none << none << "src/CLIP_1.mp4";
    // Clashes are found after the folder is resolved, but the result keeps the folder as spelled:
    // through the link, "..", or ".".
    QTest::newRow("source through a linked folder")
        << "link"
        << "clip"
        << ".mp4" << clip << 0 << false << none << none << none << "link/clip_1.mp4";
    QTest::newRow("source through ..")
        << "out/../src"
        << "clip"
        << ".mp4" << clip << 0 << false << none << none << none << "out/../src/clip_1.mp4";
    QTest::newRow("source through .")
        << "src/."
        << "clip"
        << ".mp4" << clip << 0 << false << none << none << none << "src/./clip_1.mp4";
    // The input is a link whose target is the planned output, so that counts as naming the source.
    QTest::newRow("source is a link to the target")
        << "src"
        << "clip"
        << ".mp4"
        << "src/alias.mp4" << 0 << false << none << none << none << "src/clip_1.mp4";
    // In overwrite mode, an existing file at the indexed name is taken as it is and does not push
    // the name further.
    QTest::newRow("overwrite: existing indexed name is overwritten")
        << "src"
        << "clip"
        << ".mp4" << clip << 0 << false << QStringList{"src/clip_1.mp4"} << none << none << "src/clip_1.mp4";
    // Row 0 already claimed out/a.mp4 within this run, so row 1 is moved to a_2 even though
    // overwrite is on.
    QTest::newRow("earlier output of the run, overwrite")
        << "out"
        << "a"
        << ".mp4" << clip << 1 << false << none << QStringList{"a"} << none << "out/a_2.mp4";
    // Rows 0 and 1 hold "a" and "a_3", so row 2 cannot use a_3 and falls to a_3_2.
    QTest::newRow("earlier outputs hold the plain and the indexed name")
        << "out"
        << "a"
        << ".mp4" << clip << 2 << false << none << QStringList{"a", "a_3"} << none << "out/a_3_2.mp4";
    // out/b.mp4 is a source of another task in the run, so overwrite does not apply to it and the
    // output becomes b_1.
    QTest::newRow("another task's source is never written over")
        << "out"
        << "b"
        << ".mp4" << clip << 0 << false << QStringList{"out/b.mp4"} << none << QStringList{"out/b.mp4"}
        << "out/b_1.mp4";
}

void TestOutputNaming::target() {
    QFETCH(QString, outDir);
    QFETCH(QString, newName);
    QFETCH(QString, profileExt);
    QFETCH(QString, input);
    QFETCH(int, row);
    QFETCH(bool, rename);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, sources);
    QFETCH(QString, expected);

    // Files must exist before reset and targetFor look at the folder.
    for (const QString& file : existing)
        Touch(abs(file));
    // The task's own input comes first, followed by the other sources of the run; reset receives
    // all of them.
    QStringList inputs{abs(input)};
    for (const QString& source : sources)
        inputs << abs(source);

    OutputNaming naming;
    naming.reset(inputs);
    // The fields are, in order: output folder, new name, profile extension, input, row, and
    // rename. Name and row are set per call below.
    OutputNaming::Task task{abs(outDir), QString(), QStringLiteral(".mp4"), abs(input), 0, rename};
    // The earlier tasks claim their names through targetFor in row order. Their results are thrown
    // away, because only the claims recorded in naming matter for the last call.
    for (int i = 0; i < earlier.size(); ++i) {
        task.newFileName = earlier.at(i);
        task.row = i;
        naming.targetFor(task);
    }
    task.newFileName = newName;
    // Only the checked task gets the row's extension; the earlier tasks all used ".mp4".
    task.profileExt = profileExt;
    task.row = row;
    QCOMPARE(naming.targetFor(task), abs(expected));
}

void TestOutputNaming::tempName() {
    const QString target = abs(QStringLiteral("out/movie.final.mp4"));
    // For "movie.final.mp4", the temporary name is hidden, sits in the same folder, keeps the base
    // up to the last point, and keeps the ".mp4" extension.
    const QString first = TempOutputPath(target);
    const QFileInfo info(first);
    QCOMPARE(info.absolutePath(), abs(QStringLiteral("out")));
    QVERIFY2(info.fileName().startsWith(QStringLiteral(".movie.final.partial-")), qPrintable(first));
    QVERIFY(first.endsWith(QStringLiteral(".mp4")));
    QVERIFY(!info.exists());

    // Once the first temporary name exists on disk, a second call must return a different one.
    Touch(first);
    QVERIFY(TempOutputPath(target) != first);
    QVERIFY(!IsSameFile(first, target));
    QVERIFY(IsTempOutputName(info.fileName()));
    // A target with no extension still yields a name that the pattern check accepts.
    QVERIFY(IsTempOutputName(QFileInfo(TempOutputPath(abs(QStringLiteral("out/no extension")))).fileName()));
}

// Only names of the one temporary pattern are recognised: the clean-up of leftovers relies on it.
void TestOutputNaming::tempNamePattern_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("recognised");
    // Accepted rows have a leading '.', "partial-", an eight-character tag of lower-case letters
    // and digits, and at most one extension at the end. The base may be empty.
    QTest::newRow("made") << ".movie.final.partial-abcd1234.mp4" << true;
    QTest::newRow("no extension") << ".movie.partial-abcd1234" << true;
    QTest::newRow("base shortened away") << "..partial-0000zzzz.mkv" << true;
    QTest::newRow("final name") << "movie.mp4" << false;
    QTest::newRow("not hidden") << "movie.partial-abcd1234.mp4" << false;
    // A seven-character tag, capitals in the tag, or text after the extension makes the name
    // unrecognised.
    QTest::newRow("tag too short") << ".movie.partial-abcd123.mp4" << false;
    QTest::newRow("tag in capitals") << ".movie.partial-ABCD1234.mp4" << false;
    QTest::newRow("something after the extension") << ".movie.partial-abcd1234.mp4.bak" << false;
    QTest::newRow("hidden file of the user") << ".movie.mp4" << false;
}

void TestOutputNaming::tempNamePattern() {
    QFETCH(QString, name);
    QFETCH(bool, recognised);
    QCOMPARE(IsTempOutputName(name), recognised);
}

// A task's folder below the output folder never leads out of it, whatever a saved list says.
void TestOutputNaming::safeSubfolder_data() {
    // The result either ends in '/' or is empty. An absolute path, or any "." or ".." part,
    // empties it entirely rather than trimming it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("one") << "Season 1/"
                         << "Season 1/";
    QTest::newRow("two, slash added") << "a/b"
                                      << "a/b/";
    QTest::newRow("doubled slashes folded") << "a//b/"
                                            << "a/b/";
    QTest::newRow("backslash is a letter") << "a\\b/"
                                           << "a\\b/";
    QTest::newRow("absolute") << "/etc/"
                              << "";
    QTest::newRow("up") << "../x/"
                        << "";
    QTest::newRow("up inside") << "a/../../x/"
                               << "";
    QTest::newRow("dot") << "./a/"
                         << "";
    // Only whole "." and ".." parts are refused; points inside a name are kept.
    QTest::newRow("dots in a name") << "a..b/...c/"
                                    << "a..b/...c/";
}

void TestOutputNaming::safeSubfolder() {
    QFETCH(QString, text);
    QFETCH(QString, folder);
    QCOMPARE(SafeSubfolder(text), folder);
}

// What holds the final name by the time a checked output is moved there: without replace, anything at
// all keeps it, and the output stays where it was for the next name to be tried.
void TestOutputNaming::moveIntoPlace_data() {
    // Each holder is set up at out/a.mp4 before the move.
    QTest::addColumn<QString>("holder"); // what is at the final name: "", "file", "folder", "dangling link",
                                         // "link to a file"
    QTest::addColumn<bool>("replace");
    QTest::addColumn<PlaceResult>("result");

    QTest::newRow("free") << "" << false << PlaceResult::Done;
    QTest::newRow("a file") << "file" << false << PlaceResult::Taken;
    QTest::newRow("a folder") << "folder" << false << PlaceResult::Taken;
    QTest::newRow("a dangling link") << "dangling link" << false << PlaceResult::Taken;
    QTest::newRow("a link to a file") << "link to a file" << false << PlaceResult::Taken;
    QTest::newRow("replace a file") << "file" << true << PlaceResult::Done;
    QTest::newRow("replace: free") << "" << true << PlaceResult::Done;
    // With replace on, a folder at the name is neither emptied nor removed; the move fails and
    // must give a reason.
    QTest::newRow("replace never empties a folder") << "folder" << true << PlaceResult::Failed;
}

void TestOutputNaming::moveIntoPlace() {
    QFETCH(QString, holder);
    QFETCH(bool, replace);
    QFETCH(PlaceResult, result);

    // The name follows the temporary pattern checked above, as a real output would.
    const QString from = abs(QStringLiteral("out/.a.partial-abcd1234.mp4"));
    const QString to = abs(QStringLiteral("out/a.mp4"));
    Touch(from, "new output");
    if (holder == QLatin1String("file"))
        Touch(to, "earlier");
    else if (holder == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(to));
    else if (holder == QLatin1String("dangling link"))
        QVERIFY(QFile::link(abs(QStringLiteral("gone.mp4")), to));
    else if (holder == QLatin1String("link to a file"))
        QVERIFY(QFile::link(abs(QStringLiteral("src/clip.mp4")), to));

    QString error;
    QCOMPARE(MoveIntoPlace(from, to, replace, &error), result);
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    // On Done, the temporary file is gone and the final name holds the new bytes.
    if (result == PlaceResult::Done) {
        QVERIFY(!QFileInfo::exists(from));
        QCOMPARE(bytes(to), QByteArray("new output"));
        return;
    }
    // The output waits under its temporary name, and the holder is as it was.
    QCOMPARE(bytes(from), QByteArray("new output"));
    if (result == PlaceResult::Failed)
        QVERIFY(!error.isEmpty());
    if (holder == QLatin1String("file"))
        QCOMPARE(bytes(to), QByteArray("earlier"));
    else if (holder == QLatin1String("folder"))
        QVERIFY(QFileInfo(to).isDir() && QDir(to).isEmpty());
    else if (holder == QLatin1String("dangling link"))
        QVERIFY(QFileInfo(to).isSymLink() && !QFileInfo::exists(to));
    else
        QCOMPARE(bytes(to), QByteArray("x"));
    // The file a link points at must never be written through, whichever holder and mode the row
    // uses.
    QCOMPARE(bytes(abs(QStringLiteral("src/clip.mp4"))), QByteArray("x"));
}

static QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Overwrite replaces the earlier output, which goes to the trash with the record of where it was,
// as a file manager would put it there; a second replacement keeps both earlier files.
void TestOutputNaming::replacedFileGoesToTheTrash() {
    const QString to = abs(QStringLiteral("out/a.mp4"));
    // Under XDG_DATA_HOME, as init set it; files/ and info/ follow the freedesktop trash layout.
    const QString trash = abs(QStringLiteral("home/data/Trash/"));
    QStringList trashedPaths;
    // Two rounds with different earlier contents show that the second trashed file does not
    // replace the first.
    for (const QByteArray& earlier : {QByteArray("first"), QByteArray("second")}) {
        // The same temporary name can be used again, because each round's move takes it away.
        const QString from = abs(QStringLiteral("out/.a.partial-abcd1234.mp4"));
        Touch(to, earlier);
        Touch(from, "new output");
        QString error, trashed;
        QCOMPARE(MoveIntoPlace(from, to, true, &error, &trashed), PlaceResult::Done);
        QCOMPARE(Bytes(to), QByteArray("new output"));
        QVERIFY(!QFileInfo::exists(from));
        // The out-parameter receives where the earlier file ended up.
        QVERIFY2(trashed.startsWith(trash + QStringLiteral("files/")), qPrintable(trashed));
        QCOMPARE(Bytes(trashed), earlier);
        // The record is named after the trashed file plus ".trashinfo", inside info/.
        const QString info = trash + QStringLiteral("info/") + QFileInfo(trashed).fileName() +
                             QStringLiteral(".trashinfo");
        const QByteArray record = Bytes(info);
        QVERIFY2(record.startsWith("[Trash Info]\n"), record.constData());
        // The original path is percent-encoded with '/' left as it is.
        QVERIFY2(record.contains("\nPath=" + QUrl::toPercentEncoding(to, "/") + '\n'), record.constData());
        QVERIFY(record.contains("\nDeletionDate="));
        trashedPaths << trashed;
    }
    // QDir::count includes "." and "..", so subtracting 2 leaves the two trashed files.
    QCOMPARE(QDir(trash + QStringLiteral("files")).count() - 2, 2u);
    QVERIFY(trashedPaths[0] != trashedPaths[1]);

    // A free name, and one held by a folder, put nothing in the trash.
    const QString free = abs(QStringLiteral("out/b.mp4"));
    const QString folder = abs(QStringLiteral("out/c.mp4"));
    QVERIFY(QDir().mkdir(folder));
    for (const QString& target : {free, folder}) {
        const QString from = abs(QStringLiteral("out/.b.partial-abcd1234.mp4"));
        Touch(from, "new output");
        QString error, trashed;
        // The result is not checked here: the free name gives Done, the folder gives Failed, and
        // neither may trash anything.
        MoveIntoPlace(from, target, true, &error, &trashed);
        QVERIFY(trashed.isEmpty());
        // Removes the temporary file that the failed move into the folder leaves behind.
        QFile::remove(from);
    }
    QVERIFY(QFileInfo(folder).isDir());
    // Still two, so neither case added to the trash.
    QCOMPARE(QDir(trash + QStringLiteral("files")).count() - 2, 2u);
}

// Where no trash can be made, nothing is replaced: the earlier file and the new output both stay.
void TestOutputNaming::noTrashKeepsTheEarlierFile() {
    // A plain file where the data folder's parent should be means no trash folder can be created
    // below it.
    Touch(abs(QStringLiteral("home/plain")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(abs(QStringLiteral("home/plain/data"))));
    const QString from = abs(QStringLiteral("out/.a.partial-abcd1234.mp4"));
    const QString to = abs(QStringLiteral("out/a.mp4"));
    Touch(to, "earlier");
    Touch(from, "new output");
    QString error, trashed;
    // With replace on and no trash available, the move fails with this exact reason.
    QCOMPARE(MoveIntoPlace(from, to, true, &error, &trashed), PlaceResult::Failed);
    QCOMPARE(error, QStringLiteral("the earlier file was kept, since no trash can take it on its file system"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("files")) && !QFileInfo::exists(QStringLiteral("info")));
    QVERIFY(trashed.isEmpty());
    // Neither file is touched: the earlier file keeps its bytes and the new output waits under its
    // temporary name.
    QCOMPARE(Bytes(to), QByteArray("earlier"));
    QCOMPARE(Bytes(from), QByteArray("new output"));
}

// No application object is created, since these tests use only files and QtCore.
QTEST_APPLESS_MAIN(TestOutputNaming)
#include "tst_outputnaming.moc"
