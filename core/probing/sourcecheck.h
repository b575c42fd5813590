#pragma once
// What a path given as a source names, and the entries of a folder the program cannot name at all.

#include <QString>
#include <QStringList>

// The longest path the system opens, in bytes: a longer one names no file and is refused before any
// other work is spent on it.
constexpr qsizetype kMaxPathBytes = 4096;

// True when path, in the system's encoding, is longer than kMaxPathBytes.
bool PathTooLong(const QString& path);

enum class SourceKind {
    File,            // a regular file (or a link to one)
    Folder,          // a folder (or a link to one)
    Missing,         // nothing there
    NotRegular,      // a pipe, a socket or a device: never read as a video
    Unrepresentable, // a name whose bytes were not valid in the system's encoding when it was given
    TooLong,         // a path longer than kMaxPathBytes
};

SourceKind ClassifySource(const QString& path);

// Names of the entries directly in folder whose bytes are not valid in the system's encoding, so
// that no path text of the program can name them; shown with a replacement mark for those bytes.
// Only names that match one of the wildcard patterns (letter case ignored) and are not hidden count.
QStringList UnrepresentableNames(const QString& folder, const QStringList& patterns);
