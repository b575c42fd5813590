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

// Qt's options that take the next argument as their value, and those that stand alone.
const char* const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                       "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                       "style", "stylesheet", "display", "geometry"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "testability"};

bool IsOneOf(const QString& name, const auto& names) {
    for (const char* known : names) {
        if (name == QLatin1String(known))
            return true;
    }
    return false;
}

QString WindowHelp() {
    return QStringLiteral(
        "Usage: reelwright [options] [FILE|FOLDER...]\n"
        "       reelwright LIST.tmp\n"
        "Converts a list of videos in one go, in a window. Files and folders given are added to the task\n"
        "list (the lines of a .tmp list are the paths to add); while a window is open, they are handed to it.\n"
        "\n"
        "Options:\n"
        "  -h, --help  Shows this help and exits.\n"
        "  --version   Shows the program version and exits.\n"
        "  --          Takes every later argument as a file or folder, even one whose name starts\n"
        "              with \"-\" (or give it as ./-name).\n"
        "\n"
        "Qt's own options, such as -platform NAME or -style NAME, are taken as well.\n"
        "Converting without a window: reelwright-cli --help.\n");
}

} // namespace

WindowArguments ParseWindowArguments(const QStringList& args, const QString& version) {
    WindowArguments result;
    bool filesOnly = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (filesOnly || !arg.startsWith(u'-') || arg == QLatin1String("-")) {
            result.files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            filesOnly = true;
            continue;
        }
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            result.action = WindowArguments::Action::Help;
            result.text = WindowHelp();
            return result;
        }
        if (arg == QLatin1String("--version")) {
            result.action = WindowArguments::Action::Version;
            result.text = QStringLiteral("reelwright %1\n").arg(version);
            return result;
        }
        const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype eq = name.indexOf(u'=');
        if (eq > 0 && IsOneOf(name.left(eq), kQtValueOptions)) {
            result.qtOptions << arg;
        } else if (IsOneOf(name, kQtValueOptions)) {
            if (i + 1 == args.size()) {
                result.action = WindowArguments::Action::Error;
                result.text = QStringLiteral("option %1 needs a value").arg(arg);
                return result;
            }
            result.qtOptions << arg << args.at(++i);
        } else if (IsOneOf(name, kQtFlagOptions)) {
            result.qtOptions << arg;
        } else {
            result.action = WindowArguments::Action::Error;
            result.text = QStringLiteral("unknown option %1 (see --help)").arg(arg);
            return result;
        }
    }
    return result;
}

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
