#pragma once
// Reading the program's own files (profiles, preferences, input lists, the saved task list, the
// record of temporary outputs) without trusting what stands at their paths: only a regular file is
// read, opening never waits (a pipe without a writer, a device), and never more than a cap per kind
// of file, so whatever was put there costs a message, never a hang or memory without end.

#include <QByteArray>
#include <QString>

namespace OwnFile {

// The caps, one per kind of file (README, "Our own files read safely", says how they were chosen).
constexpr qint64 kProfileCap = 2 * 1024 * 1024;   // ".cvp"; also the INI store's default
constexpr qint64 kPreferencesCap = 1024 * 1024;   // "Preferences.ini"
constexpr qint64 kInputListCap = 8 * 1024 * 1024; // a ".tmp" list of inputs
constexpr qint64 kTaskListCap = 32 * 1024 * 1024; // the saved task list, read whole
// A longer saved list is read a task at a time, up to this: 100,000 rows of the longest paths.
constexpr qint64 kTaskListStreamCap = qint64(1024) * 1024 * 1024;
constexpr qint64 kTempRecordCap = 1024 * 1024;    // the record of temporary outputs

struct Read {
    enum class Result {
        Read,       // bytes hold the whole file
        Missing,    // nothing at the path (a dangling link included)
        Folder,     // a folder
        NotRegular, // a pipe, a socket or a device, or a link to one: never opened for long, never read
        TooLarge,   // a regular file larger than the cap
        Failed,     // the system refused (no permission, an input/output error)
    };
    Result result = Result::Missing;
    QByteArray bytes;
    // Why the file was not read, as a phrase for the end of a message ("it is a folder", "it is
    // larger than 1 MB", or the system's text such as "Permission denied"); empty when read.
    QString reason;

    bool ok() const { return result == Result::Read; }
    // The reason as a sentence of its own: "It is a folder." (the system's text stays as it is).
    QString sentence() const;
};

// Reads the regular file at path (a link to one counts) if it holds at most cap bytes.
Read ReadAtMost(const QString& path, qint64 cap);

// "1 MB", "512 kB", "300 bytes": a cap as the messages name it.
QString SizeText(qint64 bytes);

} // namespace OwnFile
