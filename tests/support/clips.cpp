/*
 * Test helpers that run the real encoder and ffprobe as child processes, read and write files, and
 * build throw-away program folders. Each tool run here goes through RunTool, which closes stdin,
 * sets a time limit and gives nothing on failure, so MakeClip, FfprobeField and AddSubpictures
 * report failure as an empty text. ProbeDuration builds on FfprobeField. TestProgramDir holds
 * ScopedEnv overrides for the XDG folders, which put the earlier environment back when it is
 * destroyed.
 */
#include "support/clips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {

// Runs a tool with stdin closed and returns its standard output; nullopt when it failed.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    // A child that runs too long is killed and given 5 s to end; its output is discarded.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        qWarning("%s did not end: %s", qPrintable(program), qPrintable(process.errorString()));
        return std::nullopt;
    }
    // A crash and a non-zero exit both count as failure; the child's standard error goes to
    // qWarning for the test log.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace

QString MakeClip(const QString& dir, const QString& fileName, double seconds, const QStringList& extraArgs) {
    const QString out = QDir(dir).filePath(fileName);
    const QString ext = QFileInfo(fileName).suffix().toLower();
    QStringList args{"-v",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     "testsrc=size=160x120:rate=25",
                     "-f",
                     "lavfi",
                     "-i",
                     "sine=frequency=440:sample_rate=44100",
                     "-t",
                     QString::number(seconds),
                     "-pix_fmt",
                     "yuv420p"};
    // Only these extensions get H.264 set explicitly; any other keeps the encoder's default codec
    // for its container.
    if (ext == "mp4" || ext == "mov" || ext == "mkv" || ext == "3gp")
        args << "-c:v"
             << "libx264"
             << "-preset"
             << "ultrafast";
    if (ext == "3gp") // the container's own sound codec is not built into every encoder
        args << "-c:a"
             << "aac";
    // extraArgs come after the defaults but before the output name, so they act as output options
    // and, coming later, override the defaults.
    args << extraArgs << out;
    // A zero exit is not enough: the output must also exist as a regular file.
    if (!RunTool(QStringLiteral(RW_FFMPEG), args) || !QFileInfo(out).isFile())
        return {};
    return out;
}

QString FfprobeField(const QString& path, const QString& entry, const QString& streams) {
    QStringList args{"-v", "error"};
    // -select_streams is added only for stream entries; for format entries the streams argument is
    // ignored.
    if (entry.startsWith("stream"))
        args << "-select_streams" << streams;
    // noprint_wrappers and nokey leave only the bare values, one per line, e.g. "10.000000" for
    // format=duration.
    args << "-show_entries" << entry << "-of"
         << "default=noprint_wrappers=1:nokey=1" << path;
    const auto output = RunTool(QStringLiteral(RW_FFPROBE), args);
    return output ? QString::fromUtf8(*output).trimmed() : QString();
}

double ProbeDuration(const QString& path) {
    bool ok = false;
    const double seconds = FfprobeField(path, "format=duration").toDouble(&ok);
    // -1 both when ffprobe failed (empty text) and when it printed something that is not a number.
    return ok ? seconds : -1;
}

QString WriteFakeScript(const QString& dir, const QStringList& lines, const QString& name) {
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(lines.join('\n').toUtf8() + '\n');
    return path;
}

QString AddSubpictures(const QString& clip, const QString& dir, const QString& fileName,
                       const QString& language) {
    // The bitmap track is first written to a hidden side file. Both inputs are then mapped whole
    // and stream-copied, so the clip's tracks come first and the subtitle track comes last.
    const QString pictures =
        QDir(dir).filePath(QStringLiteral(".pictures-") + fileName + QStringLiteral(".mkv"));
    const QString path = QDir(dir).filePath(fileName);
    // If the first tool fails, the merge never runs.
    const bool made =
        RunTool(QStringLiteral(RW_MAKE_BITMAP_SUBTITLES), {pictures, language, QStringLiteral("1")}) &&
        RunTool(QStringLiteral(RW_FFMPEG), {"-v", "error", "-y", "-i", clip, "-i", pictures, "-map", "0",
                                            "-map", "1", "-c", "copy", path});
    // The side file is removed whether or not the merge worked.
    QFile::remove(pictures);
    return made ? path : QString();
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write fails too, not only a failed open.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QList<QStringList> ReadFakeLog(const QString& logPath) {
    QList<QStringList> runs;
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Blank lines are skipped, including the one after the final newline.
        if (line.trimmed().isEmpty())
            continue;
        QStringList args;
        // Each line is one JSON array of strings. A line that is not valid JSON gives an empty
        // argument list rather than being dropped.
        for (const QJsonValue& v : QJsonDocument::fromJson(line).array())
            args << v.toString();
        runs << args;
    }
    return runs;
}

ScopedEnv::ScopedEnv(const char* name, const QString& value) : name_(name) {
    // previous_ stays empty when the variable was unset, so the destructor unsets it rather than
    // setting it to empty.
    if (qEnvironmentVariableIsSet(name))
        previous_ = qgetenv(name);
    qputenv(name, value.toLocal8Bit());
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        qputenv(name_.constData(), *previous_);
    else
        qunsetenv(name_.constData());
}

TestProgramDir::TestProgramDir(const QString& encoder, bool copyProfiles, const QString& prober) {
    // If either temporary directory could not be made, valid_ stays false and no variable is
    // changed.
    if (!dir_.isValid() || !home_.isValid())
        return;
    // These overrides are declared after dir_ and home_, so they are destroyed first and the
    // environment is restored before the folders go.
    config_.emplace("XDG_CONFIG_HOME", userHome() + "config");
    data_.emplace("XDG_DATA_HOME", userHome() + "data");
    state_.emplace("XDG_STATE_HOME", userHome() + "state");
    // An empty prober means no reelwright-probe link at all.
    valid_ = QFile::link(encoder, encoderPath()) && QDir().mkpath(profilesDir()) &&
             (prober.isEmpty() || QFile::link(prober, proberPath()));
    if (valid_ && copyProfiles) {
        const QDir shipped(QStringLiteral(RW_PROFILES_DIR));
        for (const QString& name : shipped.entryList({"*.cvp"}, QDir::Files))
            valid_ = valid_ && QFile::copy(shipped.filePath(name), profilesDir() + name);
    }
}

QString TestProgramDir::path() const {
    return dir_.path() + '/';
}
QString TestProgramDir::proberPath() const {
    return path() + "reelwright-probe";
}

QString TestProgramDir::userHome() const {
    return home_.path() + '/';
}
QString TestProgramDir::encoderPath() const {
    return path() + "wmaspi.dll";
}
QString TestProgramDir::profilesDir() const {
    return path() + "Profiles/";
}

QString ProcessState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The process name in parentheses can itself hold ")" or spaces, so the last ")" is taken and
    // the state letter follows one space later: "12 (a) b) S 1" gives "S".
    return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2, 1));
}
