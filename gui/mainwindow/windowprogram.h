#pragma once
// The window program from its command line to its end. A start while a window keeps the user's list
// hands its command line to that window and ends at once; otherwise this process opens the window
// and adds what later starts hand over, as if it had been given at start-up.

#include <QString>
#include <QStringList>

#include <functional>

class Desktop;
class TMainForm;

// The window program's command line, read before anything else is made: no window, display, task
// list or hand-over is needed to answer --help or --version, or to refuse an option it does not know.
struct WindowArguments {
    enum class Action {
        Open,    // open the window (or hand over to the open one) with files
        Help,    // print text on standard output, exit status 0
        Version, // the same
        Error,   // text is the one-line reason, for standard error; exit status 2
    };
    Action action = Action::Open;
    QString text;
    QStringList qtOptions; // Qt's own options with their values, for the application object
    QStringList files;     // files, folders or a .tmp list, as given
};

// Sorts args (without the program name): -h and --help, --version, Qt's own options (such as
// -platform NAME or -style NAME, with one dash or two); every other argument that starts with "-"
// is an error, and everything after "--" is a file ("./-name" names a file whose name starts with "-").
WindowArguments ParseWindowArguments(const QStringList& args, const QString& version);

// appDir: the program folder; args: the command line without the program name. opened runs once the
// window is shown. Returns the process's exit status: 0 after the window closed or the hand-over,
// 1 when another Reelwright keeps the list and this one cannot add to it (the user has been told).
int RunWindowProgram(const QString& appDir, const QStringList& args, Desktop* desktop,
                     const std::function<void(TMainForm&)>& opened = {});
