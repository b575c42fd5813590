#include "gui/mainwindow/windowprogram.h"

#include "core/files/userfiles.h"
#include "core/text/tasktext.h"
#include "gui/mainwindow/desktop.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/singleinstance.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

constexpr char kActivationToken[] = "XDG_ACTIVATION_TOKEN";

void bringToFront(TMainForm& form, const QString& activationToken) {
    // On Wayland only a token from the desktop (here the one the later start was given) lets a
    // window take the focus; the platform reads it from the environment when asked to activate.
    if (!activationToken.isEmpty())
        qputenv(kActivationToken, activationToken.toUtf8());
    form.setWindowState((form.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    form.show();
    form.raise();
    form.activateWindow();
}

} // namespace

int RunWindowProgram(const QString& appDir, const QStringList& args, Desktop* desktop,
                     const std::function<void(TMainForm&)>& opened) {
    const QString stateDir = UserFiles::StateDir(EnsureBackslash(appDir));
    // Made first, so the name of the window's socket is the same before and after its first start.
    UserFiles::EnsureDir(stateDir);
    const StartRequest request{args, QDir::currentPath(), qEnvironmentVariable(kActivationToken)};
    SingleInstance instance(stateDir);
    switch (instance.claim(request)) {
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::NotAnswering:
        desktop->message(nullptr, instance.notAnsweringMessage(request), QStringLiteral("Reelwright"),
                         Desktop::Icon::Critical);
        return 1;
    case SingleInstance::Role::Alone:
        // The window still works; later starts open windows of their own, which the list's lock turns away.
        std::fprintf(stderr, "reelwright: later starts cannot reach this window: %s\n",
                     qPrintable(instance.problem()));
        break;
    case SingleInstance::Role::Serving:
        break;
    }

    TMainForm form(appDir, args, desktop);
    if (form.TaskListHeldElsewhere())
        return 1; // another Reelwright keeps it; the window said so
    form.CreateDialogs();
    form.show();
    // The socket had to go elsewhere (another user's folder stood in its usual place).
    if (!instance.notice().isEmpty())
        desktop->message(&form, instance.notice(), QStringLiteral("Reelwright"), Desktop::Icon::Warning);
    if (opened)
        opened(form);
    instance.serve([&form](const StartRequest& handed) {
        bringToFront(form, handed.activationToken);
        form.AddStartArguments(handed.args, handed.workingDir);
    });
    return QApplication::exec();
}
