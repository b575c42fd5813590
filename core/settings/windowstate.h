#pragma once
// The main window's size, place and inner proportions, kept between starts in a small state file
// of the user's ("window" in UserFiles::StateDir): one "key=value" a line. A value that is missing or
// cannot be read is left unset, and the window keeps its first size and layout for it.

#include <QByteArray>
#include <QString>
#include <QVector>

struct WindowState {
    QByteArray geometry;   // the window's own record of its size, place and maximised state
    int profileWidth = -1; // the profile pane's width
    int previewHeight = -1;
    int listWidth = -1;    // the task list's width when the column widths were taken
    QVector<int> columns;  // the task list's column widths, left to right

    bool operator==(const WindowState&) const = default;
};

// The state file's name in folder (which ends in "/").
QString WindowStatePath(const QString& folder);

// The state in path; an empty state when there is none or it cannot be read.
WindowState LoadWindowState(const QString& path);

// Writes the state to path in one step (the old file stays whole until the new one is complete);
// false with *error ("Cannot write <path>: <reason>") when that fails.
bool SaveWindowState(const QString& path, const WindowState& state, QString* error = nullptr);
