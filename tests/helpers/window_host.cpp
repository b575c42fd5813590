// The main window in a process of its own, for tests that end it abruptly: it opens the window on a
// program folder, adds the files, and presses Start with the output folder given.
//
//   window_host APPDIR OUTDIR FILE...
//
// Message boxes and questions go to a scripted desktop (nothing waits for a user). The window's
// encoder, profiles and preferences are those of APPDIR; the environment reaches them unchanged.
#include "app/ui/mainform.h"
#include "settings/appsettings.h"
#include "settings/ui/settingform.h"
#include "support/fakedesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: window_host APPDIR OUTDIR FILE...\n");
        return 2;
    }
    FakeDesktop desktop;
    TMainForm form(args[0], {}, &desktop);
    form.CreateDialogs();
    form.show();
    form.edtOutputdir->setText(args[1]);
    form.SettingForm->chkOpenDir->setChecked(false);
    form.SettingForm->chkExit->setChecked(false);
    form.SettingForm->chkTurnoff->setChecked(false);
    form.SettingForm->rdbOverWrite->setChecked(true);
    // One task at a time, whatever the machine: the tests that end it count what one task leaves.
    form.settings()->setSimultaneousTasks(1);
    form.ProfileExt = QStringLiteral(".mp4");
    for (const QString& file : args.mid(2))
        form.AddTaskFile(file);
    form.EnableListButtons();
    QTimer::singleShot(0, &form, &TMainForm::tbtnStartClick);
    QObject::connect(&form, &TMainForm::runEnded, &app, &QCoreApplication::quit);
    return app.exec();
}
