// Program entry: the command line first (help, version and a wrong option need no window), then the
// application's looks and the window program (a later start hands its command line to the open
// window instead).
#include "desktopbus/desktopbus.h"
#include "gui/mainwindow/desktop.h"
#include "gui/mainwindow/windowprogram.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const WindowArguments command = ParseWindowArguments(args, QStringLiteral(RW_VERSION));
    switch (command.action) {
    case WindowArguments::Action::Help:
    case WindowArguments::Action::Version:
        std::fputs(command.text.toLocal8Bit().constData(), stdout);
        return 0;
    case WindowArguments::Action::Error:
        std::fprintf(stderr, "reelwright: %s\n", command.text.toLocal8Bit().constData());
        return 2;
    case WindowArguments::Action::Open:
        break;
    }

    // The application object sees Qt's own options only; the files never pass through its parser.
    std::vector<QByteArray> qtArgs{QByteArray(argv[0])};
    for (const QString& option : command.qtOptions)
        qtArgs.push_back(option.toLocal8Bit());
    std::vector<char*> qtArgv;
    for (QByteArray& arg : qtArgs)
        qtArgv.push_back(arg.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArgs.size());

    // A session bus that takes connections but never answers would keep the window from ever appearing.
    DesktopBus::forgetSilentSessionBus();
    QApplication app(qtArgc, qtArgv.data());
    // Ties the window to its menu entry and icon on the desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.reelwright.reelwright"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The windows' fixed sizes are laid out for an 8-point font.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    QtDesktop desktop;
    return RunWindowProgram(QCoreApplication::applicationDirPath(), command.files, &desktop);
}
