// Where the user's files live: the XDG folders and their fallbacks, the portable program folder,
// the profile catalogue over the shipped and the user's profiles, and folders that cannot be made.
#include "core/files/userfiles.h"
#include "core/profiles/profile.h"
#include "support/clips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

class TestUserFiles : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

private slots:
    void xdgFoldersAndTheirFallbacks_data() {
        QTest::addColumn<QString>("value"); // "<unset>" leaves the variable out
        QTest::addColumn<QString>("expected");
        QTest::newRow("absolute") << "/srv/cfg"
                                  << "/srv/cfg/";
        QTest::newRow("trailing slash and dots") << "/srv/./cfg/"
                                                 << "/srv/cfg/";
        QTest::newRow("relative ignored") << "cfg" << QDir::homePath() + "/.config/";
        QTest::newRow("empty") << "" << QDir::homePath() + "/.config/";
    }
    void xdgFoldersAndTheirFallbacks() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        ScopedEnv env("XDG_CONFIG_HOME", value);
        QCOMPARE(UserFiles::XdgBase("XDG_CONFIG_HOME", ".config"), expected);
    }

    void installedProgramUsesTheUserFolders() {
        const QString app = tmp_.path() + "/installed/";
        QVERIFY(QDir().mkpath(app + "Profiles"));
        ScopedEnv config("XDG_CONFIG_HOME", tmp_.path() + "/c");
        ScopedEnv data("XDG_DATA_HOME", tmp_.path() + "/d");
        ScopedEnv state("XDG_STATE_HOME", tmp_.path() + "/s");
        QVERIFY(!UserFiles::IsPortable(app));
        QCOMPARE(UserFiles::ConfigDir(app), tmp_.path() + "/c/reelwright/");
        QCOMPARE(UserFiles::UserProfileDir(app), tmp_.path() + "/d/reelwright/Profiles/");
        QCOMPARE(UserFiles::StateDir(app), tmp_.path() + "/s/reelwright/");

        // A writable program folder holding the preferences file is a portable copy.
        QVERIFY(writeText(app + "Preferences.ini", ""));
        QVERIFY(UserFiles::IsPortable(app));
        QCOMPARE(UserFiles::ConfigDir(app), app);
        QCOMPARE(UserFiles::UserProfileDir(app), app + "Profiles/");
        QCOMPARE(UserFiles::StateDir(app), app);
        QVERIFY(QFile::remove(app + "Preferences.ini"));
    }

    void readOnlyProgramFolderIsNeverPortable() {
        if (::geteuid() == 0)
            QSKIP("the superuser may write any folder");
        const QString app = tmp_.path() + "/readonly/";
        QVERIFY(writeText(app + "Preferences.ini", ""));
        QVERIFY(QFile::setPermissions(app, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!UserFiles::IsPortable(app));
        QVERIFY(QFile::setPermissions(app, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void ensureDirSaysWhatIsInTheWay() {
        const QString made = tmp_.path() + "/made/a/b/";
        QVERIFY(UserFiles::EnsureDir(made));
        QVERIFY(QFileInfo(made).isDir());
        QVERIFY(UserFiles::EnsureDir(made)); // already there

        QVERIFY(writeText(tmp_.path() + "/afile", "x"));
        QString error;
        QVERIFY(!UserFiles::EnsureDir(tmp_.path() + "/afile/sub/", &error));
        QVERIFY2(error.startsWith("Cannot create " + tmp_.path() + "/afile/sub/: "), qPrintable(error));
        QVERIFY(!UserFiles::EnsureDir(tmp_.path() + "/afile", &error));
        QVERIFY2(error.contains("in the way"), qPrintable(error));
    }

    void catalogueJoinsShippedAndOwnProfiles() {
        const QString app = tmp_.path() + "/catalogue/";
        ScopedEnv data("XDG_DATA_HOME", tmp_.path() + "/catalogue-data");
        const QString own = UserFiles::UserProfileDir(app);
        for (const char* name : {"b.cvp", "MP4 - H.264 AAC.cvp", "Z.cvp"})
            QVERIFY(writeText(app + "Profiles/" + name, "[Main]\r\n"));
        QCOMPARE(ProfileCatalogue(app), (QStringList{"b", "MP4 - H.264 AAC", "Z"}));
        QCOMPARE(ProfilePath(app, "MP4 - H.264 AAC"), app + "Profiles/MP4 - H.264 AAC.cvp");

        for (const char* name : {"a.cvp", "MP4 - H.264 AAC.cvp", "notes.txt"})
            QVERIFY(writeText(own + name, "[Main]\r\n"));
        // Sorted as one list, a shared name once; the user's file stands for it.
        QCOMPARE(ProfileCatalogue(app), (QStringList{"a", "b", "MP4 - H.264 AAC", "Z"}));
        QCOMPARE(ProfilePath(app, "MP4 - H.264 AAC"), own + "MP4 - H.264 AAC.cvp");
        QCOMPARE(ProfilePath(app, "a"), own + "a.cvp");
        QCOMPARE(ProfilePath(app, "b"), app + "Profiles/b.cvp");
        QCOMPARE(ProfilePath(app, "missing"), app + "Profiles/missing.cvp");
    }

    // The runtime folder holds the sockets of running programs: the XDG one is trusted, the fallback
    // in the shared temporary folder only when it is this user's own and closed to others.
    void runtimeFolder_data() {
        QTest::addColumn<QString>("xdg");      // below the test's folder; "<unset>" leaves it out
        QTest::addColumn<QString>("prepare");  // the fallback before: "", "open" (0755) or "link"
        QTest::addColumn<QString>("expected"); // below the test's folder; "" when refused
        const QString fallback = QStringLiteral("tmp/reelwright-%1/").arg(::getuid());
        QTest::newRow("xdg") << "xdg"
                             << ""
                             << "xdg/";
        QTest::newRow("xdg made when missing") << "new/xdg"
                                               << ""
                                               << "new/xdg/";
        QTest::newRow("unset") << "<unset>"
                               << "" << fallback;
        QTest::newRow("relative xdg ignored") << "rel"
                                              << "" << fallback;
        // Such a folder in the shared temporary folder could shut the user's windows out (or hand
        // their socket to another user): the user's cache folder takes its place, with a notice.
        const QString own = QStringLiteral("cache/reelwright/run/");
        QTest::newRow("fallback others may enter") << "<unset>"
                                                   << "open" << own;
        QTest::newRow("fallback is a link") << "<unset>"
                                            << "link" << own;
        QTest::newRow("fallback belongs to another user") << "<unset>"
                                                          << "foreign" << own;
        QTest::newRow("fallback and cache both unusable") << "<unset>"
                                                          << "link, cache a file"
                                                          << "";
    }
    void runtimeFolder() {
        QFETCH(QString, xdg);
        QFETCH(QString, prepare);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QString base = root.path() + u'/';
        QVERIFY(QDir().mkpath(base + "tmp") && QDir().mkpath(base + "xdg") &&
                QDir().mkpath(base + "private"));
        QVERIFY(QFile::setPermissions(base + "xdg", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther));
        const QString fallback = base + QStringLiteral("tmp/reelwright-%1").arg(::getuid());
        if (prepare == "open")
            QVERIFY(QDir().mkpath(fallback) && ::chmod(QFile::encodeName(fallback).constData(), 0755) == 0);
        else if (prepare.startsWith("link"))
            QVERIFY(QFile::link(base + "private", fallback));
        else if (prepare == "foreign" &&
                 !(QDir().mkpath(fallback) &&
                   ::chown(QFile::encodeName(fallback).constData(), 65534, 65534) == 0))
            QSKIP("only the superuser can give a folder to another user");
        if (prepare.endsWith("cache a file"))
            QVERIFY(writeText(base + "cache/reelwright/run", "x"));
        ScopedEnv cache("XDG_CACHE_HOME", base + "cache");
        ScopedEnv tmp("TMPDIR", base + "tmp");
        ScopedEnv env("XDG_RUNTIME_DIR", xdg == "<unset>"        ? QString()
                                         : xdg.startsWith("rel") ? xdg
                                                                 : base + xdg);

        QString error, notice;
        const QString folder = UserFiles::RuntimeDir(&error, &notice);
        if (expected.isEmpty()) {
            QCOMPARE(folder, QString());
            QVERIFY2(error.startsWith("Cannot use " + fallback + ": "), qPrintable(error));
            return;
        }
        QCOMPARE(folder, base + expected);
        QVERIFY(error.isEmpty());
        // Said when the usual folder was passed over, naming both.
        QCOMPARE(notice.isEmpty(), !expected.startsWith("cache"));
        if (!notice.isEmpty())
            QVERIFY2(notice.contains(fallback) && notice.contains(folder.chopped(1)), qPrintable(notice));
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &info) == 0);
        // Made private; one that was there already keeps its rights.
        QCOMPARE(info.st_mode & 0777, xdg == "xdg" ? 0705u : 0700u);
    }
};

QTEST_APPLESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
