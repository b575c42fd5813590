#pragma once
// Shared helpers for tests: tiny clips made with the real encoder, facts read back with ffprobe,
// scripts and logs of the fake encoder, environment overrides and throw-away program folders.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// Makes dir/fileName: a clip of `seconds` seconds with a 160x120 test picture at 25 frames per
// second (H.264 in ".mp4"/".mov"/".mkv", the container's default codec elsewhere) and a sine tone;
// the extension picks the container. extraArgs are output options placed before the file name, so
// they can override the defaults (e.g. {"-an"} drops the sound, {"-s", "320x240"} resizes).
// Returns the clip's path, or an empty text when the encoder failed (its messages go to qWarning).
QString MakeClip(const QString& dir, const QString& fileName, double seconds,
                 const QStringList& extraArgs = {});

// dir/fileName: the clip at `clip` with a track of DVD subtitle pictures (one, in `language`) added
// after its own tracks, as a ripped disc has. Empty when it could not be made.
QString AddSubpictures(const QString& clip, const QString& dir, const QString& fileName,
                       const QString& language);

// A file's bytes, or "<missing>" when it cannot be read (so that no file reads as an empty one).
QByteArray ReadBytes(const QString& path);
// Writes bytes as the whole of path; false when that fails.
bool WriteBytes(const QString& path, const QByteArray& bytes);

// What ffprobe reports for one entry of path, e.g. "format=duration", "stream=width" or
// "stream=codec_name". Stream entries are taken from the streams `streams` selects (first video
// stream by default); several values are joined by "\n". Empty when ffprobe fails.
QString FfprobeField(const QString& path, const QString& entry,
                     const QString& streams = QStringLiteral("v:0"));

// The container's duration in seconds as ffprobe reports it, or -1.
double ProbeDuration(const QString& path);

// The state letter of a process in /proc/<pid>/stat ("R", "S", "T"...), empty when it is gone.
QString ProcessState(qint64 pid);

// Writes lines (joined with "\n") to dir/name as a script for the fake encoder and returns the
// script's path, empty when it cannot be written. Point RW_FAKE_SCRIPT at it (see ScopedEnv); the
// commands are described at the top of tests/fake_encoder/fake_encoder.cpp.
QString WriteFakeScript(const QString& dir, const QStringList& lines,
                        const QString& name = QStringLiteral("fake_script.txt"));

// The argument vectors the fake encoder appended to the RW_FAKE_LOG file, one per invocation, in
// order. Empty when the file is missing.
QList<QStringList> ReadFakeLog(const QString& logPath);

// Sets an environment variable for its lifetime and restores the earlier value (or its absence).
// Child processes started meanwhile inherit it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray name_;
    std::optional<QByteArray> previous_;
};

// A throw-away program folder: a temporary directory holding "wmaspi.dll" as a link to encoder,
// "reelwright-probe" as a link to prober (none when it is empty) and a "Profiles/" folder, filled with the
// shipped profiles when copyProfiles is set. The user's folders (XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_STATE_HOME) point into a second temporary directory while it lives, so a window made on it never sees
// another test's (or the real) preferences and profiles. Removed with the object.
class TestProgramDir {
public:
    explicit TestProgramDir(const QString& encoder = QStringLiteral(RW_FFMPEG), bool copyProfiles = true,
                            const QString& prober = QStringLiteral(RW_PROBER));
    bool isValid() const { return valid_; }
    QString path() const;        // ends in "/", as the program's AppDir does
    QString encoderPath() const; // path() + "wmaspi.dll"
    QString proberPath() const;  // path() + "reelwright-probe"
    QString profilesDir() const; // path() + "Profiles/"
    QString userHome() const;    // the folder the XDG variables point into, ends in "/"

private:
    QTemporaryDir dir_;
    QTemporaryDir home_;
    std::optional<ScopedEnv> config_, data_, state_;
    bool valid_ = false;
};
