#pragma once
// What a second start of the window program hands to the window that is already open: its command
// line, the folder it was started in (relative paths count from there) and the desktop's token that
// lets the open window come to the front. One line of JSON each way over the user's local socket.
// Also the window program's own command line, sorted before anything is made.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct StartRequest {
    QStringList args; // the command line without the program name
    QString workingDir;
    QString activationToken; // empty when the desktop gave none
};

// The format this build writes; a request of a higher version comes from a newer program.
constexpr int kStartRequestVersion = 1;
// A request longer than this is not read: a command line cannot be that long.
constexpr qsizetype kStartRequestMaxBytes = 8 * 1024 * 1024;

// The request as one line ending in "\n" (names with line breaks are escaped inside it).
QByteArray SerializeStartRequest(const StartRequest& request);
// Reads one line (with or without its "\n"); nothing when it is not a request this build can follow.
// Keys it does not know are ignored, so a later version can add some without raising the version.
std::optional<StartRequest> ParseStartRequest(const QByteArray& line);

// What the open window answers once it has taken a request.
QByteArray StartRequestAccepted();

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
