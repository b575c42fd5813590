// The preferences file: defaults, the order keys are written in, the two sections, failed writes,
// and where the file lives (the user's configuration folder, or a portable program folder).

#include "core/files/userfiles.h"
#include "core/settings/preferences.h"
#include "support/clips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <memory>

class TestPreferences : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp_;
    QString appDir_;
    std::unique_ptr<ScopedEnv> config_; // the user's configuration folder of the current case

    QString iniPath() const { return PreferencesFilePath(appDir_); }
    QByteArray fileText() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeFile(const QByteArray& text) {
        QVERIFY(QDir().mkpath(QFileInfo(iniPath()).path()));
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void init() {
        QDir dir(tmp_.path());
        const QString name = QString::fromLatin1(QTest::currentTestFunction()) + "_" +
                             QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(dir.mkpath(name));
        appDir_ = dir.filePath(name) + "/";
        config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", appDir_ + "config");
        QCOMPARE(iniPath(), appDir_ + "config/reelwright/Preferences.ini");
    }
    void cleanup() { config_.reset(); }

    void firstRunGivesDefaultsAndWritesNothing() {
        GeneralSettings s;
        s.openDir = false;
        s.overwrite = false;
        s.synMode = 2;
        const PreferencesResult r = ReadGeneralSettings(appDir_, &s);
        QVERIFY(r.ok);
        QCOMPARE(s.outputPath, DefaultOutputFolder());
        QCOMPARE(s.synMode, 0);
        QCOMPARE(s.openDir, true);
        QCOMPARE(s.exit, false);
        QCOMPARE(s.turnoff, false);
        QCOMPARE(s.overwrite, true);
        // A read makes no folder: the user's configuration folder appears with the first write.
        QVERIFY(!QFileInfo::exists(appDir_ + "config"));
        // Reading never writes, so a read creates no file.
        QVERIFY(!QFile::exists(iniPath()));

        // Without a stored profile the caller's choice stands.
        QString folder = "unchanged";
        int profile = 7;
        QVERIFY(ReadStartupPreferences(appDir_, true, &folder, &profile).ok);
        QCOMPARE(folder, DefaultOutputFolder());
        QCOMPARE(profile, 7);
        // Nothing is written into the program folder.
        QCOMPARE(QDir(appDir_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // The store puts every new key first in its section, so a fresh file lists them in reverse.
    void freshFileHoldsKeysInReverseOrderOfWriting() {
        GeneralSettings s;
        s.outputPath = appDir_;
        QVERIFY(WritePreferences(appDir_, 0, s).ok);
        const QByteArray expected = "[Main]\r\nOverwrite=1\r\nAuto Turn Off=0\r\nAuto Exit=0\r\n"
                                    "Auto Open Dir=1\r\nSyn Mode=0\r\nOutput Path=" +
                                    appDir_.toUtf8() + "\r\nProfile=0\r\n";
        QCOMPARE(fileText(), expected);

        // Saving again keeps every line in place.
        s.exit = true;
        s.synMode = -1;
        QVERIFY(WritePreferences(appDir_, -1, s).ok);
        QCOMPARE(fileText(), QByteArray(expected)
                                 .replace("Auto Exit=0", "Auto Exit=1")
                                 .replace("Syn Mode=0", "Syn Mode=-1")
                                 .replace("Profile=0", "Profile=-1"));
    }

    void generalSettingsWriteOrder() {
        GeneralSettings s;
        s.outputPath = "/videos/out";
        s.synMode = 1;
        s.openDir = false;
        s.turnoff = true;
        QVERIFY(WriteGeneralSettings(appDir_, s).ok);
        QCOMPARE(fileText(), QByteArray("[Main]\r\nOverwrite=1\r\nAuto Turn Off=1\r\nAuto Exit=0\r\n"
                                        "Auto Open Dir=0\r\nSyn Mode=1\r\nOutput Path=/videos/out\r\n"));
    }

    void storedValuesAreRestoredAsStored() {
        GeneralSettings s;
        s.outputPath = "/videos/typed without slash";
        s.synMode = 2;
        s.openDir = false;
        s.exit = true;
        s.turnoff = true;
        s.overwrite = false;
        QVERIFY(WritePreferences(appDir_, 3, s).ok);

        GeneralSettings back;
        QVERIFY(ReadGeneralSettings(appDir_, &back).ok);
        QCOMPARE(back.outputPath, s.outputPath);
        QCOMPARE(back.synMode, 2);
        QCOMPARE(back.openDir, false);
        QCOMPARE(back.exit, true);
        QCOMPARE(back.turnoff, true);
        QCOMPARE(back.overwrite, false);

        QString folder;
        int profile = 0;
        QVERIFY(ReadStartupPreferences(appDir_, true, &folder, &profile).ok);
        QCOMPARE(folder, s.outputPath);
        QCOMPARE(profile, 3);
        // Without a catalogue the profile index is not read.
        profile = 42;
        QVERIFY(ReadStartupPreferences(appDir_, false, &folder, &profile).ok);
        QCOMPARE(profile, 42);
    }

    // The INI format ends a section at any "[": such a folder must not come back cut short.
    void foldersTheFormatCannotHoldComeBackWhole_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("[ in a name") << "/videos/[2020] trip/";
        QTest::newRow("% and [") << "/v/50% [x]%5B/";
        QTest::newRow("% alone") << "/v/100%25/";
    }
    void foldersTheFormatCannotHoldComeBackWhole() {
        QFETCH(QString, folder);
        GeneralSettings s;
        s.outputPath = folder;
        s.exit = true;
        QVERIFY(WritePreferences(appDir_, 2, s).ok);
        QVERIFY(!fileText().mid(6).contains('['));
        QString back;
        int profile = 0;
        QVERIFY(ReadStartupPreferences(appDir_, true, &back, &profile).ok);
        QCOMPARE(back, folder);
        QCOMPARE(profile, 2);

        s.outputPath = folder + "sub/";
        QVERIFY(WriteGeneralSettings(appDir_, s).ok);
        GeneralSettings general;
        QVERIFY(ReadGeneralSettings(appDir_, &general).ok);
        QCOMPARE(general.outputPath, s.outputPath);
        QCOMPARE(general.exit, true);
    }

    // The chosen profile is kept by its name beside its index; a name the format cannot hold comes
    // back whole, and a key that is not there comes back as nothing rather than a guess.
    void profileChoiceComesBackWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "MP4 - H.264 AAC";
        QTest::newRow("[ and %") << "Clips [2024] at 100%";
        QTest::newRow("looks escaped already") << "odd %5B%25 name";
    }
    void profileChoiceComesBackWhole() {
        QFETCH(QString, name);
        GeneralSettings s;
        s.outputPath = "/v/";
        QVERIFY(WritePreferences(appDir_, 4, s, name).ok);
        QVERIFY(!fileText().mid(6).contains('['));
        StoredProfileChoice stored;
        QVERIFY(ReadProfileChoice(appDir_, &stored).ok);
        QCOMPARE(stored.name, std::optional<QString>(name));
        QCOMPARE(stored.index, std::optional<int>(4));
        GeneralSettings general;
        QVERIFY(ReadGeneralSettings(appDir_, &general).ok);
        QCOMPARE(general.outputPath, s.outputPath);
    }

    void profileChoiceKeysThatAreNotThere_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QVariant>("name"); // invalid: nothing
        QTest::addColumn<QVariant>("index");
        QTest::newRow("no file") << QByteArray() << QVariant() << QVariant();
        QTest::newRow("an older build's file")
            << QByteArray("[Main]\r\nProfile=2\r\n") << QVariant() << QVariant(2);
        QTest::newRow("index no number")
            << QByteArray("[Main]\r\nProfile Name=x\r\nProfile=two\r\n") << QVariant("x") << QVariant();
        QTest::newRow("empty name") << QByteArray("[Main]\r\nProfile Name=\r\nProfile=-1\r\n") << QVariant("")
                                    << QVariant(-1);
    }
    void profileChoiceKeysThatAreNotThere() {
        QFETCH(QByteArray, file);
        QFETCH(QVariant, name);
        QFETCH(QVariant, index);
        if (!file.isEmpty())
            writeFile(file);
        StoredProfileChoice stored;
        stored.name = "stale";
        stored.index = 9;
        QVERIFY(ReadProfileChoice(appDir_, &stored).ok);
        QCOMPARE(stored.name.has_value(), name.isValid());
        QCOMPARE(stored.name.value_or(QString()), name.toString());
        QCOMPARE(stored.index.has_value(), index.isValid());
        QCOMPARE(stored.index.value_or(0), index.toInt());
    }

    void defaultSection_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("outputPath"); // "<appDir>" for the default output folder
        QTest::addColumn<int>("synMode");
        QTest::addColumn<bool>("openDir");
        QTest::addColumn<bool>("overwrite");

        // Main's values must not leak into a missing Default section.
        QTest::newRow("absent") << QByteArray("[Main]\r\nAuto Open Dir=1\r\nSyn Mode=2\r\nOverwrite=0\r\n")
                                << "<appDir>" << 0 << false << true;
        QTest::newRow("given") << QByteArray("[Main]\r\nSyn Mode=0\r\n[default]\r\noutput path=/d/\r\n"
                                             "Syn Mode=1\r\nAuto Open Dir=True\r\nOverwrite=0\r\n")
                               << "/d/" << 1 << true << false;
        QTest::newRow("unparsable") << QByteArray("[Default]\r\nSyn Mode=1.5\r\nAuto Open Dir=yes\r\n"
                                                  "Overwrite=\r\n")
                                    << "<appDir>" << 0 << false << true;
    }
    void defaultSection() {
        QFETCH(QByteArray, file);
        QFETCH(QString, outputPath);
        QFETCH(int, synMode);
        QFETCH(bool, openDir);
        QFETCH(bool, overwrite);
        writeFile(file);
        GeneralSettings s;
        QVERIFY(ReadDefaultSettings(appDir_, &s).ok);
        QCOMPARE(s.outputPath, outputPath == "<appDir>" ? DefaultOutputFolder() : outputPath);
        QCOMPARE(s.synMode, synMode);
        QCOMPARE(s.openDir, openDir);
        QCOMPARE(s.exit, false);
        QCOMPARE(s.turnoff, false);
        QCOMPARE(s.overwrite, overwrite);
        // Reading "Default" writes nothing.
        QCOMPARE(fileText(), file);
    }

    // Automatic (0) or one to eight encoders; anything else is taken as the nearest end, and as
    // automatic when absent or unreadable.
    void simultaneousTasksStayInRange_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("tasks");
        QTest::newRow("absent") << QByteArray("[Main]\r\nOverwrite=0\r\n") << kAutomaticTasks;
        QTest::newRow("two") << QByteArray("[main]\r\nsimultaneous tasks=2\r\n") << 2;
        QTest::newRow("one") << QByteArray("[Main]\r\nSimultaneous Tasks=1\r\n") << 1;
        QTest::newRow("zero") << QByteArray("[Main]\r\nSimultaneous Tasks=0\r\n") << kAutomaticTasks;
        QTest::newRow("negative") << QByteArray("[Main]\r\nSimultaneous Tasks=-4\r\n") << kAutomaticTasks;
        QTest::newRow("above eight") << QByteArray("[Main]\r\nSimultaneous Tasks=64\r\n") << 8;
        QTest::newRow("unreadable") << QByteArray("[Main]\r\nSimultaneous Tasks=two\r\n") << kAutomaticTasks;
    }
    void simultaneousTasksStayInRange() {
        QFETCH(QByteArray, file);
        QFETCH(int, tasks);
        writeFile(file);
        GeneralSettings s;
        s.simultaneousTasks = 5;
        QVERIFY(ReadGeneralSettings(appDir_, &s).ok);
        QCOMPARE(s.simultaneousTasks, tasks);
    }

    // Written once it is not automatic, and kept (also as automatic) once the file holds it.
    void simultaneousTasksAreStored() {
        GeneralSettings s;
        s.outputPath = "/v/";
        QVERIFY(WriteGeneralSettings(appDir_, s).ok);
        QVERIFY(!fileText().contains("Simultaneous"));

        s.simultaneousTasks = 3;
        QVERIFY(WritePreferences(appDir_, 0, s).ok);
        QVERIFY(fileText().contains("\r\nSimultaneous Tasks=3\r\n"));
        GeneralSettings back;
        QVERIFY(ReadGeneralSettings(appDir_, &back).ok);
        QCOMPARE(back.simultaneousTasks, 3);

        s.simultaneousTasks = kAutomaticTasks;
        QVERIFY(WriteGeneralSettings(appDir_, s).ok);
        QVERIFY(fileText().contains("\r\nSimultaneous Tasks=0\r\n"));
        QVERIFY(ReadGeneralSettings(appDir_, &back).ok);
        QCOMPARE(back.simultaneousTasks, kAutomaticTasks);
    }

    // Reading never writes: a file in another hand's layout keeps every byte and line end.
    void readsLeaveTheFileAsItIs() {
        const QByteArray text = "; kept\n[Main]\nOutput Path=/v/\nProfile=1\n[Default]\nSyn Mode=2";
        writeFile(text);
        GeneralSettings s;
        QVERIFY(ReadGeneralSettings(appDir_, &s).ok);
        QVERIFY(ReadDefaultSettings(appDir_, &s).ok);
        QString folder;
        int profile = 0;
        QVERIFY(ReadStartupPreferences(appDir_, true, &folder, &profile).ok);
        QCOMPARE(folder, QStringLiteral("/v/"));
        QCOMPARE(profile, 1);
        QCOMPARE(fileText(), text);
    }

    // A file holding a NUL cannot be given back whole: the values before it are read (none when it
    // comes first), every save is refused with one report naming the file, and the file stays as it is.
    void preferencesThatAreNotTextAreNeverWrittenOver_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("outputPath"); // "<default>" for DefaultOutputFolder()
        QTest::addColumn<int>("profile");        // -5: the caller's value stands
        QTest::newRow("NUL first") << (QByteArray(1, '\0') + "[Main]\r\nOutput Path=/v/\r\nProfile=2\r\n")
                                   << "<default>" << -5;
        QTest::newRow("NUL amid the values")
            << (QByteArray("[Main]\r\nOutput Path=/v/\r\nProf") + '\0' + "ile=2\r\nAuto Exit=1\r\n") << "/v/"
            << -5;
        QTest::newRow("control bytes")
            << QByteArray("[Main]\r\nProfile=2\r\n\x01\x02\x03") << "<default>" << 2;
    }
    void preferencesThatAreNotTextAreNeverWrittenOver() {
        QFETCH(QByteArray, file);
        QFETCH(QString, outputPath);
        QFETCH(int, profile);
        writeFile(file);
        QString folder;
        int index = -5;
        const PreferencesResult read = ReadStartupPreferences(appDir_, true, &folder, &index);
        QVERIFY(read.ok);
        QCOMPARE(folder, outputPath == "<default>" ? DefaultOutputFolder() : outputPath);
        QCOMPARE(index, profile);
        GeneralSettings s;
        QVERIFY(ReadGeneralSettings(appDir_, &s).ok);
        QCOMPARE(s.exit, false);

        s.outputPath = "/elsewhere/";
        for (const PreferencesResult& r :
             {WritePreferences(appDir_, 1, s), WriteGeneralSettings(appDir_, s)}) {
            QVERIFY(!r.ok);
            QVERIFY2(r.error.startsWith("Cannot write " + iniPath() + ": "), qPrintable(r.error));
        }
        QCOMPARE(fileText(), file);
    }

    void versionIsNeverWritten() {
        GeneralSettings s;
        s.outputPath = appDir_;
        QVERIFY(WritePreferences(appDir_, 0, s).ok);
        QVERIFY(WriteGeneralSettings(appDir_, s).ok);
        QVERIFY(!fileText().contains("Version"));

        writeFile("[Main]\r\nVersion=3.1\r\n");
        QVERIFY(WritePreferences(appDir_, 0, s).ok);
        QVERIFY(fileText().contains("\r\nVersion=3.1\r\n"));
        QCOMPARE(fileText().count("Version"), 1);
    }

    void failedWritesAreReported_data() {
        QTest::addColumn<bool>("iniIsFolder"); // else the configuration folder lies under a regular file
        QTest::newRow("Preferences.ini is a folder") << true;
        QTest::newRow("folder path through a file") << false;
    }
    void failedWritesAreReported() {
        QFETCH(bool, iniIsFolder);
        if (iniIsFolder) {
            QVERIFY(QDir().mkpath(iniPath()));
            QFile marker(iniPath() + "/keep");
            QVERIFY(marker.open(QIODevice::WriteOnly));
            marker.write("x");
        } else {
            QFile blocker(appDir_ + "blocker");
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            config_.reset(); // restores the earlier value before the new one is set
            config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", appDir_ + "blocker");
        }

        GeneralSettings s;
        s.outputPath = "/out/";
        const PreferencesResult writes[] = {WritePreferences(appDir_, 0, s),
                                            WriteGeneralSettings(appDir_, s)};
        for (const PreferencesResult& r : writes) {
            QVERIFY(!r.ok);
            // The file, or the folder that could not be made for it, and the system's reason.
            QVERIFY2(r.error.contains(iniIsFolder ? iniPath() : appDir_ + "blocker/reelwright/"),
                     qPrintable(r.error));
            QVERIFY2(r.error.contains(": "), qPrintable(r.error));
        }

        // Reads give the defaults. A file that is there but unreadable is reported; a missing one that
        // cannot be created is not, since nothing was lost.
        GeneralSettings back;
        back.synMode = 2;
        const PreferencesResult read = ReadGeneralSettings(appDir_, &back);
        QCOMPARE(read.ok, !iniIsFolder);
        if (iniIsFolder)
            QVERIFY(read.error.contains(iniPath()));
        QCOMPARE(back.synMode, 0);
        QCOMPARE(back.outputPath, DefaultOutputFolder());

        if (iniIsFolder) {
            QVERIFY(QFileInfo(iniPath()).isDir());
            QVERIFY(QFile::exists(iniPath() + "/keep"));
        }
    }

    void portableProgramFolderKeepsItsFile() {
        writeFileAt(appDir_ + "Preferences.ini", "[Main]\r\nSyn Mode=2\r\n");
        QCOMPARE(iniPath(), appDir_ + "Preferences.ini");
        GeneralSettings s;
        QVERIFY(ReadGeneralSettings(appDir_, &s).ok);
        QCOMPARE(s.synMode, 2);
        s.synMode = 1;
        QVERIFY(WriteGeneralSettings(appDir_, s).ok);
        QVERIFY(fileText().contains("Syn Mode=1"));
        QVERIFY(!QFileInfo::exists(appDir_ + "config"));
    }

    void versionComesFromTheProgramFolderOnlyByReading() {
        QCOMPARE(ReadVersionText(appDir_), QStringLiteral("2.5"));
        QVERIFY(!QFileInfo::exists(appDir_ + "Preferences.ini"));
        writeFileAt(appDir_ + "Preferences.ini", "[Main]\nVersion=3.0\n"); // not the form the store writes
        QCOMPARE(ReadVersionText(appDir_), QStringLiteral("3.0"));
        QFile f(appDir_ + "Preferences.ini");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[Main]\nVersion=3.0\n"));
    }

    void defaultOutputFolderIsTheVideosFolderElseHome() {
        // The videos folder is the one the user's folders file names (XDG user dirs).
        const QString videos = appDir_ + "My Videos";
        writeFileAt(appDir_ + "config/user-dirs.dirs", ("XDG_VIDEOS_DIR=\"" + videos + "\"\n").toUtf8());
        QCOMPARE(DefaultOutputFolder(), QDir::homePath() + "/"); // named but not there
        QVERIFY(QDir().mkpath(videos));
        QCOMPARE(DefaultOutputFolder(), videos + "/");
    }

private:
    void writeFileAt(const QString& path, const QByteArray& text) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

QTEST_APPLESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
