// Every control of every window can be found by a screen reader: each named control carries an
// accessible name, and each tool-bar button is named by its hint.
#include "gui/dialogs/aboutform.h"
#include "gui/dialogs/settingform.h"
#include "gui/dialogs/sizeform.h"
#include "gui/mainwindow/mainform.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

class TestAccessibility : public QObject {
    Q_OBJECT

    static QStringList unnamedControls(QWidget* window) {
        // Collects object names only, because they are what the failure message needs to point at
        // a control.
        QStringList missing;
        const auto widgets = window->findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            // Only these widget kinds count as controls; labels and plain containers are never
            // reported.
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                                 qobject_cast<QProgressBar*>(w) || qobject_cast<QSlider*>(w);
            // Editors and pop-ups that widgets make for themselves carry no name of ours.
            if (control && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
                w->accessibleName().isEmpty())
                missing << w->objectName();
        }
        return missing;
    }

private slots:
    void everyNamedControlHasAnAccessibleName() {
        TestProgramDir dir;
        FakeDesktop desktop;
        TMainForm form(dir.path(), {}, &desktop);
        // Without this the three dialog pointers would be null, since dialogs are otherwise made
        // on first use.
        form.CreateDialogs();
        for (QWidget* window :
             std::initializer_list<QWidget*>{&form, form.AboutForm, form.SettingForm, form.SizeForm})
            QVERIFY2(
                unnamedControls(window).isEmpty(),
                qPrintable(window->objectName() + QStringLiteral(": ") + unnamedControls(window).join(u' ')));
    }

    void aboutLabelsAreHeardByTheirText() {
        TestProgramDir dir(QStringLiteral(RW_FFMPEG), false);
        FakeDesktop desktop;
        TMainForm form(dir.path(), {}, &desktop);
        form.CreateDialogs();
        form.AboutForm->show();
        // Returns null when the label has no accessibility interface, which the next check catches
        // before it is used.
        QAccessibleInterface* version = QAccessible::queryAccessibleInterface(form.AboutForm->labVersion);
        QVERIFY(version);
        QCOMPARE(version->text(QAccessible::Name), QStringLiteral("Version 2.5"));
        // The label's visible text becomes the accessible Name, so the Description holds the
        // separate word "Version".
        QCOMPARE(version->text(QAccessible::Description), QStringLiteral("Version"));
        form.AboutForm->hide();
    }

    void toolBarButtonsAreNamedByTheirHints() {
        TestProgramDir dir(QStringLiteral(RW_FFMPEG), false);
        FakeDesktop desktop;
        TMainForm form(dir.path(), {}, &desktop);
        // Only the main window's tool-bar buttons are listed, so no dialogs need to be created.
        const QList<QToolButton*> buttons{form.tbtnAddFile, form.tbtnAddDir, form.tbtnUp,    form.tbtnDown,
                                          form.tbtnRemove,  form.tbtnClear,  form.tbtnStart, form.tbtnStop,
                                          form.tbtnSetting, form.tbtnAbout,  form.tbtnHelp};
        for (QToolButton* b : buttons) {
            // An empty hint must fail here, or an empty accessible name would still equal it in
            // the comparison below.
            QVERIFY(!b->toolTip().isEmpty());
            QCOMPARE(b->accessibleName(), b->toolTip());
        }
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
