// The custom frame-size dialog against a stand-in main window and a real video grid model.
#include "core/profiles/valuelistmodel.h"
#include "gui/dialogs/sizeform.h"
#include "support/fakedesktop.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Drives the size dialog through its line edits and buttons, then checks the grid row it writes,
// the messages it raises through the fake desktop, and the enabled state of the main window.
class TestSizeForm : public QObject {
    Q_OBJECT

    struct Fixture {
        QWidget main;
        ValueListModel grid;
        FakeDesktop desktop;
        // Declared last, so main, grid and desktop are built before their addresses are passed in,
        // and the form is destroyed before them.
        TSizeForm form{&main, &grid, &desktop};
        Fixture() {
            grid.appendRow(QStringLiteral("Video Codec"), QStringLiteral("H.264"));
            // A look-alike key first: only the exact key is the frame size.
            grid.appendRow(QStringLiteral("video size"), QStringLiteral("Custom Size"));
            // Row 2 is the frame-size row that videoSize() reads and that every test expects the
            // dialog to change.
            grid.appendRow(QStringLiteral("Video Size"), QStringLiteral("Custom Size"));
            main.resize(600, 400);
            // Shown so the tests can watch main's enabled state switch while the dialog is up.
            main.show();
        }
        QString videoSize() const { return grid.value(2); }
    };

private slots:
    void okValidatesWidthThenHeight_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        // A row with an empty caption expects acceptance; any other caption is the title of the
        // one message expected.
        QTest::addColumn<QString>("caption"); // empty: accepted
        QTest::addColumn<QString>("result");  // the Video Size value afterwards

        QTest::newRow("plain numbers") << "720"
                                       << "576"
                                       << ""
                                       << "720x576";
        // A leading blank is accepted and kept verbatim in the joined value " 720x576", while a
        // trailing blank in the height (the "trailing blank height" row) is rejected.
        QTest::newRow("leading blank kept") << " 720"
                                            << "576"
                                            << ""
                                            << " 720x576";
        // The expected result is the two texts joined unchanged around "x": "$2D0" + "x" + "-0"
        // gives "$2D0x-0".
        QTest::newRow("hex, sign and zero pass") << "$2D0"
                                                 << "-0"
                                                 << ""
                                                 << "$2D0x-0";
        // Both fields are bad, yet only the width is reported, because the width is checked first
        // and checking stops there.
        QTest::newRow("both empty: width first") << ""
                                                 << ""
                                                 << "Incorrect Width"
                                                 << "Custom Size";
        QTest::newRow("decimal width") << "720.5"
                                       << "576"
                                       << "Incorrect Width"
                                       << "Custom Size";
        QTest::newRow("trailing blank height") << "720"
                                               << "576 "
                                               << "Incorrect Height"
                                               << "Custom Size";
        QTest::newRow("letters in height") << "720"
                                           << "abc"
                                           << "Incorrect Height"
                                           << "Custom Size";
        // 4294967296 is one more than the largest unsigned 32-bit value.
        QTest::newRow("height beyond 32 bits") << "720"
                                               << "4294967296"
                                               << "Incorrect Height"
                                               << "Custom Size";
    }
    void okValidatesWidthThenHeight() {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, caption);
        QFETCH(QString, result);
        Fixture f;
        f.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        f.form.edtWidth->setText(width);
        f.form.edtHeight->setText(height);
        f.form.btnOK->click();

        QCOMPARE(f.videoSize(), result);
        // The look-alike row must stay untouched in every case.
        QCOMPARE(f.grid.value(1), QStringLiteral("Custom Size"));
        // On acceptance there is no message, the dialog hides and main is enabled again.
        if (caption.isEmpty()) {
            QVERIFY(f.desktop.messages.isEmpty());
            QVERIFY(!f.form.isVisible());
            QVERIFY(f.main.isEnabled());
            return;
        }
        // On rejection exactly one message appears, the dialog stays open with main disabled, and
        // focus goes to the field that failed.
        QCOMPARE(f.desktop.messages.size(), 1);
        const FakeDesktop::Message& m = f.desktop.messages.first();
        QCOMPARE(m.caption, caption);
        QCOMPARE(m.text, caption == QStringLiteral("Incorrect Width")
                             ? QStringLiteral("Please specify a proper width for output videos.")
                             : QStringLiteral("Please specify a proper height for output videos."));
        QCOMPARE(m.icon, Desktop::Icon::Information);
        QVERIFY(f.form.isVisible());
        QVERIFY(!f.main.isEnabled());
        QLineEdit* offending =
            caption == QStringLiteral("Incorrect Width") ? f.form.edtWidth : f.form.edtHeight;
        // Polls, because focus can land on the field only after the message call returns.
        QTRY_VERIFY(offending->hasFocus());
    }

    void everyCloseRestoresTheWindow_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("title bar") << "close";
    }
    // Each data row closes the dialog a different way; all must leave the window in the same
    // state.
    void everyCloseRestoresTheWindow() {
        QFETCH(QString, how);
        Fixture f;
        // Twice: the dialog lives on and works again after each closing.
        for (int round = 0; round < 2; ++round) {
            // Reset every round, because each close rewrites "Custom Size" to "Original Size".
            f.grid.setValue(2, QStringLiteral("Custom Size"));
            f.form.show();
            QVERIFY(QTest::qWaitForWindowActive(&f.form));
            QVERIFY(!f.main.isEnabled());
            QVERIFY(f.form.isEnabled());
            QVERIFY(f.form.edtWidth->isEnabled());
            if (how == QStringLiteral("cancel"))
                f.form.btnCancel->click();
            else if (how == QStringLiteral("escape"))
                QTest::keyClick(&f.form, Qt::Key_Escape);
            else
                f.form.close();
            QVERIFY(!f.form.isVisible());
            QVERIFY(f.main.isEnabled());
            // Closing without OK falls back from "Custom Size" to "Original Size".
            QCOMPARE(f.videoSize(), QStringLiteral("Original Size"));
        }
        QVERIFY(f.desktop.messages.isEmpty());
    }

    void textsSurviveReopening() {
        Fixture f;
        QCOMPARE(f.form.edtWidth->text(), QString());
        QCOMPARE(f.form.edtHeight->text(), QString());
        // Checked before the first show, so these are the dialog's built-in size and title.
        QCOMPARE(f.form.size(), QSize(336, 106));
        QCOMPARE(f.form.windowTitle(), QStringLiteral("Video Size of output files"));
        f.form.show();
        f.form.edtWidth->setText(QStringLiteral("640"));
        f.form.edtHeight->setText(QStringLiteral("480"));
        f.form.btnOK->click();
        QCOMPARE(f.videoSize(), QStringLiteral("640x480"));
        f.form.show();
        QCOMPARE(f.form.edtWidth->text(), QStringLiteral("640"));
        QCOMPARE(f.form.edtHeight->text(), QStringLiteral("480"));
        // Cancel here leaves the accepted "640x480" alone, because only a value still at "Custom
        // Size" is reset.
        f.form.btnCancel->click();
        // Closing without a choice only resets a value still at "Custom Size".
        QCOMPARE(f.videoSize(), QStringLiteral("640x480"));
        QVERIFY(f.main.isEnabled());
    }
};

QTEST_MAIN(TestSizeForm)
#include "tst_sizeform.moc"
