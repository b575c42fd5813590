#pragma once
// Finding the accepted inputs in a folder, and with its subfolders when asked: one folder's names at
// a time, handed on as they are found, so a deep tree is never held in memory as a whole.

#include <QString>
#include <QStringList>

#include <functional>

// Calls found(path, subfolder) for every file in folder whose type is one of InputExts(), in the
// order of the names ignoring letter case. subfolder is the path below folder ("" for folder itself,
// else "a/b/"). With recursive set the subfolders follow the files of each folder, in the same
// order; hidden entries are left out and a folder already walked (a link back up the tree or to a
// sibling) is not entered again.
// Pipes, sockets and devices named like a video are handed on too, so the caller can refuse them
// aloud. entered(folder), when given, is called for every folder before its files.
void WalkInputFolder(const QString& folder, bool recursive,
                     const std::function<void(const QString& path, const QString& subfolder)>& found,
                     const std::function<void(const QString& folder)>& entered = {});

// The entries of a list of inputs (the ".tmp" file the window may be started with): one path a line,
// ended by LF or CR LF, read as UTF-8, empty lines left out. When the list cannot be read (missing, a
// folder, a pipe or a device, larger than OwnFile::kInputListCap) nothing is returned and *error
// says which file and why ("<file>: <reason>"); it is empty otherwise.
QStringList ReadInputList(const QString& path, QString* error);
// The entries of a list's bytes, as ReadInputList reads them.
QStringList ParseInputList(const QByteArray& bytes);
