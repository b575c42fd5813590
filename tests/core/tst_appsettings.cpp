// The settings object a run and the windows go by: its values kept in range, changed() only for a
// real change, the preferences file read into it and written from it, and "Load Default" leaving the
// output folder to the dialog.

#include "core/settings/appsettings.h"
#include "support/clips.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

bool SameGeneral(const GeneralSettings& a, const GeneralSettings& b) {
    return a.outputPath == b.outputPath && a.synMode == b.synMode && a.openDir == b.openDir &&
           a.exit == b.exit && a.turnoff == b.turnoff && a.overwrite == b.overwrite &&
           a.simultaneousTasks == b.simultaneousTasks && a.includeSubfolders == b.includeSubfolders;
}

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScopedEnv> config_;
    QString appDir_;

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        appDir_ = dir_->path() + QStringLiteral("/app/");
        config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", dir_->path() + QStringLiteral("/config"));
    }
    void cleanup() { config_.reset(); }

    void firstRunDefaults() {
        AppSettings settings(appDir_);
        QVERIFY(settings.load().ok);
        QCOMPARE(settings.outputFolder(), DefaultOutputFolder());
        QVERIFY(settings.overwrite());
        QVERIFY(settings.openDir());
        QVERIFY(!settings.exitWhenDone() && !settings.turnOffWhenDone() && !settings.includeSubfolders());
        QCOMPARE(settings.simultaneousTasks(), kAutomaticTasks);
        QVERIFY(settings.profileName().isEmpty());
    }

    // A number of tasks outside the spin box's range never reaches a run, however it is set.
    void simultaneousTasksStayInRange_data() {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("kept");
        QTest::newRow("automatic") << kAutomaticTasks << kAutomaticTasks;
        QTest::newRow("below automatic") << -3 << kAutomaticTasks;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("eight") << 8 << 8;
        QTest::newRow("above eight") << 12 << 8;
    }
    void simultaneousTasksStayInRange() {
        QFETCH(int, given);
        QFETCH(int, kept);
        AppSettings settings(appDir_);
        settings.setSimultaneousTasks(given);
        QCOMPARE(settings.simultaneousTasks(), kept);
        GeneralSettings values;
        values.simultaneousTasks = given;
        AppSettings whole(appDir_);
        whole.setGeneral(values);
        QCOMPARE(whole.simultaneousTasks(), kept);
    }

    // The dialog shows the object on changed() and writes into it on a control's change: a signal for
    // a value that stays would echo between them.
    void changedOnlyForARealChange() {
        AppSettings settings(appDir_);
        QSignalSpy changed(&settings, &AppSettings::changed);
        settings.setOverwrite(false);
        settings.setOverwrite(false);
        QCOMPARE(changed.size(), 1);
        settings.setSimultaneousTasks(8);
        settings.setSimultaneousTasks(12); // still eight
        QCOMPARE(changed.size(), 2);
        GeneralSettings same = settings.general();
        settings.setGeneral(same);
        QCOMPARE(changed.size(), 2);
        same.includeSubfolders = true;
        settings.setGeneral(same);
        QCOMPARE(changed.size(), 3);
        settings.setProfileName(QStringLiteral("x"));
        settings.setProfileName(QStringLiteral("x"));
        QCOMPARE(changed.size(), 4);
    }

    // What one object saves at exit, a later start reads back whole: every general setting, the
    // output folder and the chosen profile by name.
    void savedSettingsComeBack() {
        AppSettings settings(appDir_);
        GeneralSettings values;
        values.outputPath = QStringLiteral("/videos/[new] 100%/");
        values.synMode = 2;
        values.openDir = false;
        values.exit = true;
        values.turnoff = true;
        values.overwrite = false;
        values.simultaneousTasks = 3;
        values.includeSubfolders = true;
        settings.setGeneral(values);
        settings.setProfileName(QStringLiteral("AAA Small phone [2]"));
        QVERIFY(settings.saveAll(1).ok);

        AppSettings later(appDir_);
        QVERIFY(later.load().ok);
        QVERIFY(SameGeneral(later.general(), values));
        StoredProfileChoice stored;
        QVERIFY(ReadProfileChoice(appDir_, &stored).ok);
        QCOMPARE(stored.name, std::optional<QString>(QStringLiteral("AAA Small phone [2]")));
        QCOMPARE(stored.index, std::optional<int>(1));

        // OK in the dialog saves the general settings only; the profile stays as it was kept.
        values.simultaneousTasks = kAutomaticTasks;
        values.outputPath = QStringLiteral("/videos/other/");
        later.setGeneral(values);
        later.setProfileName(QStringLiteral("never saved"));
        QVERIFY(later.saveGeneral().ok);
        AppSettings third(appDir_);
        QVERIFY(third.load().ok);
        QVERIFY(SameGeneral(third.general(), values));
        QVERIFY(ReadProfileChoice(appDir_, &stored).ok);
        QCOMPARE(stored.name, std::optional<QString>(QStringLiteral("AAA Small phone [2]")));
    }

    // "Load Default" takes every general setting of the "Default" section at once, but the output
    // folder only into the dialog's edit: the object keeps the folder the window uses.
    void loadDefaultsLeavesTheOutputFolder() {
        QVERIFY(QDir().mkpath(QFileInfo(PreferencesFilePath(appDir_)).path()));
        QVERIFY(
            WriteBytes(PreferencesFilePath(appDir_),
                       "[Main]\r\nOutput Path=/main/\r\nSyn Mode=1\r\nAuto Exit=1\r\nSimultaneous Tasks=4\r\n"
                       "[Default]\r\nOutput Path=/default/\r\nSyn Mode=2\r\nOverwrite=0\r\n"));
        AppSettings settings(appDir_);
        QVERIFY(settings.load().ok);
        QCOMPARE(settings.outputFolder(), QStringLiteral("/main/"));
        QCOMPARE(settings.simultaneousTasks(), 4);
        QString folder;
        QVERIFY(settings.loadDefaults(&folder).ok);
        QCOMPARE(folder, QStringLiteral("/default/"));
        QCOMPARE(settings.outputFolder(), QStringLiteral("/main/"));
        QCOMPARE(settings.synMode(), 2);
        QVERIFY(!settings.overwrite());
        QVERIFY(!settings.exitWhenDone());
        QVERIFY(!settings.openDir()); // the "Default" section's own default
        QCOMPARE(settings.simultaneousTasks(), kAutomaticTasks);
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
