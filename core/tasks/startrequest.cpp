/*
 * Encodes and decodes the one-line JSON hand-over that a second start sends to the open window,
 * and sorts the window program's own command line. SerializeStartRequest and ParseStartRequest are
 * the two ends of the same format: a format name, a version, the arguments, an absolute working
 * folder and an optional activation token. ParseWindowArguments walks the arguments once,
 * splitting files from Qt's options, and stops at the first help, version or error.
 */
#include "core/tasks/startrequest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kFormatKey = QStringLiteral("format");
// ParseStartRequest refuses a line whose format field is not exactly this name, so both ends must
// write and expect the same text.
const QString kFormatName = QStringLiteral("reelwright start");
const QString kVersionKey = QStringLiteral("version");
const QString kArgsKey = QStringLiteral("args");
const QString kWorkingDirKey = QStringLiteral("workingDir");
const QString kTokenKey = QStringLiteral("activationToken");

} // namespace

QByteArray SerializeStartRequest(const StartRequest& request) {
    QJsonObject object;
    object.insert(kFormatKey, kFormatName);
    object.insert(kVersionKey, kStartRequestVersion);
    object.insert(kArgsKey, QJsonArray::fromStringList(request.args));
    object.insert(kWorkingDirKey, request.workingDir);
    // The key is left out when the token is empty; on reading, a missing key gives an empty string
    // through toString.
    if (!request.activationToken.isEmpty())
        object.insert(kTokenKey, request.activationToken);
    // Compact JSON escapes every line break inside strings, so the request is one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<StartRequest> ParseStartRequest(const QByteArray& line) {
    // The size test comes before parsing, so a line that is too long is never handed to the JSON
    // parser.
    if (line.size() > kStartRequestMaxBytes)
        return std::nullopt;
    QJsonParseError error;
    // trimmed() drops the ending "\n" and any CR or spaces around it, so a line parses with or
    // without its ending.
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue version = object.value(kVersionKey);
    // The version must be a JSON number from 1 up to kStartRequestVersion. A request of version 2,
    // or one whose version is the string "1", is refused.
    if (object.value(kFormatKey).toString() != kFormatName || !version.isDouble() || version.toDouble() < 1 ||
        version.toDouble() > kStartRequestVersion)
        return std::nullopt;
    const QJsonValue args = object.value(kArgsKey);
    const QJsonValue workingDir = object.value(kWorkingDirKey);
    // Relative paths are resolved against the folder, so it must be a whole path itself.
    if (!args.isArray() || !workingDir.isString() || !QDir::isAbsolutePath(workingDir.toString()))
        return std::nullopt;
    StartRequest request;
    // One argument that is not a string rejects the whole request, rather than that argument being
    // dropped.
    for (const QJsonValue& arg : args.toArray()) {
        if (!arg.isString())
            return std::nullopt;
        request.args.append(arg.toString());
    }
    request.workingDir = workingDir.toString();
    request.activationToken = object.value(kTokenKey).toString();
    return request;
}

QByteArray StartRequestAccepted() {
    return QByteArrayLiteral("accepted\n");
}

namespace {

// Qt's options that take the next argument as their value, and those that stand alone.
const char* const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                       "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                       "style", "stylesheet", "display", "geometry"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "testability"};

// Each known name is compared exactly and with case, so "-Style" matches nothing.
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
        // A lone "-" is a file, and after "--" every argument is one, even "-h".
        if (filesOnly || !arg.startsWith(u'-') || arg == QLatin1String("-")) {
            result.files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            filesOnly = true;
            continue;
        }
        // Help and version answer at once and ignore the arguments after them. An unknown option
        // that comes earlier is reported as an error first, so "--bogus -h" is an error.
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
        // One or two dashes are stripped alike, so "-style" and "--style" both give "style".
        // "---style" keeps one dash and is unknown.
        const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype eq = name.indexOf(u'=');
        // eq > 0 selects the "name=value" form, so "--style=fusion" stays one argument. "--=x" has
        // eq 0, falls through, and ends as an unknown option.
        if (eq > 0 && IsOneOf(name.left(eq), kQtValueOptions)) {
            result.qtOptions << arg;
        } else if (IsOneOf(name, kQtValueOptions)) {
            // The value is the next argument whatever it looks like, so in "-style -h" the style
            // is "-h". With no next argument the option is an error.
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
    // Reaching the end means the Open action, with the files and Qt options gathered; there may be
    // no files at all.
    return result;
}
