// The main window in a process of its own, for tests that end it abruptly: it opens the window on a
// program folder, adds the files, and presses Start with the output folder given.
//
//   window_host [--desktop-bus] APPDIR OUTDIR FILE...
//
// Message boxes and questions go to a scripted desktop (nothing waits for a user). The window's
// encoder, profiles and preferences are those of APPDIR; the environment reaches them unchanged.
// With --desktop-bus, what the window says over the desktop bus goes over the real buses, as the
// program itself starts them. It quits when the run ends.
#include "core/settings/appsettings.h"
#include "desktopbus/desktopbus.h"
#include "gui/dialogs/settingform.h"
#include "gui/mainwindow/mainform.h"
#include "support/fakedesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// The scripted desktop, but the sleep inhibitor, the icon's progress and the notices are real.
class BusDesktop : public FakeDesktop {
public:
    void keepAwake(bool on) override {
        FakeDesktop::keepAwake(on);
        real.keepAwake(on);
    }
    void showRunProgress(double progress, int tasksLeft) override {
        FakeDesktop::showRunProgress(progress, tasksLeft);
        real.showRunProgress(progress, tasksLeft);
    }
    void clearRunProgress() override {
        FakeDesktop::clearRunProgress();
        real.clearRunProgress();
    }
    void notify(const QString& summary, const QString& body) override {
        FakeDesktop::notify(summary, body);
        real.notify(summary, body);
    }
    QtDesktop real;
};

} // namespace

int main(int argc, char** argv) {
    const bool desktopBus = argc > 1 && std::strcmp(argv[1], "--desktop-bus") == 0;
    if (desktopBus)
        DesktopBus::forgetSilentSessionBus();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(desktopBus ? 2 : 1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: window_host [--desktop-bus] APPDIR OUTDIR FILE...\n");
        return 2;
    }
    BusDesktop busDesktop;
    FakeDesktop fakeDesktop;
    FakeDesktop& desktop = desktopBus ? busDesktop : fakeDesktop;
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
