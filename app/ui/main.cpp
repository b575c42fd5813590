// Program entry: the application's looks, then the window program (a later start hands its command
// line to the open window instead).
#include "app/ui/desktop.h"
#include "app/ui/windowprogram.h"
#include "desktopbus/desktopbus.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    // A session bus that takes connections but never answers would keep the window from ever appearing.
    DesktopBus::forgetSilentSessionBus();
    QApplication app(argc, argv);
    // Ties the window to its menu entry and icon on the desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.reelwright.reelwright"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The windows' fixed sizes are laid out for an 8-point font.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    QtDesktop desktop;
    return RunWindowProgram(QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1),
                            &desktop);
}
