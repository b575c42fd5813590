// The About dialog opened from a real main window: its texts, and that every way of closing it
// gives the main window back.
#include "gui/dialogs/aboutform.h"
#include "gui/mainwindow/mainform.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    // Both the missing file and a file without a Version key fall back to the same default text,
    // so only the third row proves the key is read.
    void showsNameAndVersion_data() {
        QTest::addColumn<QByteArray>("preferences");
        QTest::addColumn<QString>("version");
        QTest::newRow("no preferences file") << QByteArray() << "Version 2.5";
        QTest::newRow("no Version key") << QByteArray("[Main]\r\nOutputDir=/tmp/\r\n") << "Version 2.5";
        QTest::newRow("Version key") << QByteArray("[Main]\r\nVersion=3.0 beta\r\n") << "Version 3.0 beta";
    }

    void showsNameAndVersion() {
        QFETCH(QByteArray, preferences);
        QFETCH(QString, version);
        TestProgramDir dir(QStringLiteral(RW_FFMPEG), false);
        if (!preferences.isEmpty()) {
            QFile f(dir.path() + QStringLiteral("Preferences.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(preferences);
        }
        FakeDesktop desktop;
        TMainForm form(dir.path(), {}, &desktop);
        // Building the dialogs up front makes form.AboutForm exist before any click.
        form.CreateDialogs();
        TAboutForm* about = form.AboutForm;
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        // Only the width is fixed; the height has just a lower bound, so it can grow with the
        // licence text.
        QCOMPARE(about->width(), 503);
        QVERIFY(about->height() >= 290);
        // The licences: the program's and each library's, every line shown whole above OK.
        for (const char* part : {"GPL-3.0-or-later", "COPYING", "Qt (LGPL-3.0)", "libavformat",
                                 "GPL-2.0-or-later", "GStreamer (LGPL-2.1-or-later)"})
            QVERIFY2(about->labLicence->text().contains(QLatin1String(part)), part);
        // A wrapping label needs at least heightForWidth at its width, or its last lines are cut
        // off.
        QVERIFY(about->labLicence->height() >= about->labLicence->heightForWidth(about->labLicence->width()));
        // Both points are mapped into the dialog's coordinates, so the label's bottom edge can be
        // compared with the OK button's top edge.
        QVERIFY(about->labLicence->mapTo(about, QPoint(0, about->labLicence->height())).y() <=
                about->btnOK->mapTo(about, QPoint(0, 0)).y());
        QCOMPARE(about->labProgramName->text(), QStringLiteral("Reelwright"));
        QCOMPARE(about->labVersion->text(), version);
        QCOMPARE(about->btnOK->text(), QStringLiteral("&OK"));

        // The texts were fixed at creation: a changed file and a second opening change nothing.
        QFile f(dir.path() + QStringLiteral("Preferences.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Main]\r\nVersion=9.9\r\n");
        f.close();
        form.tbtnAbout->click();
        about->btnOK->click();
        form.tbtnAbout->click();
        // The second click reuses the dialog object rather than making a new one.
        QCOMPARE(form.AboutForm, about);
        QCOMPARE(about->labVersion->text(), version);
        about->btnOK->click();
    }

    void everyCloseGivesTheMainWindowBack_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "ok";
        QTest::newRow("title bar") << "close";
        QTest::newRow("Escape") << "escape";
    }

    void everyCloseGivesTheMainWindowBack() {
        QFETCH(QString, how);
        TestProgramDir dir(QStringLiteral(RW_FFMPEG), false);
        FakeDesktop desktop;
        TMainForm form(dir.path(), {}, &desktop);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.AboutForm); // created on first use when the dialogs were not made at start-up

        // The first click creates the dialog, since CreateDialogs was not called in this test.
        form.tbtnAbout->click();
        TAboutForm* about = form.AboutForm;
        QVERIFY(about && about->isVisible());
        QVERIFY(!about->isModal());
        // The dialog is not modal, yet the main window is disabled while it is open. The dialog
        // itself must stay enabled, or nothing could close it.
        QVERIFY(!form.isEnabled());
        QVERIFY(about->isEnabled());
        QVERIFY(about->btnOK->isEnabled());

        // Each data row closes the dialog a different way: the OK button, a close request like the
        // title bar's, or the Escape key.
        if (how == QLatin1String("ok"))
            about->btnOK->click();
        else if (how == QLatin1String("close"))
            QVERIFY(about->close());
        else
            QTest::keyClick(about, Qt::Key_Escape);
        QVERIFY(!about->isVisible());
        QVERIFY(form.isEnabled());
        // The same pointer proves the dialog was hidden and kept for the next opening, not
        // deleted.
        QCOMPARE(form.AboutForm, about); // hidden, not destroyed
        form.hide();
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
