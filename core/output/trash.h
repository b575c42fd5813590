#pragma once
// The desktop's trash (the freedesktop.org rules): a file put there can be restored by a file
// manager, which finds in the trash's "info" folder where it was and when it went.

#include <QString>

// Moves the file (or link) at path into the trash of the file system it is on: the user's own
// trash ($XDG_DATA_HOME/Trash) when that lies on the same file system, else "$top/.Trash/$uid"
// (when the administrator made "$top/.Trash", sticky and no link) or "$top/.Trash-$uid" at the top of
// that file system. Nothing is ever copied between file systems. *inTrash receives the file's new
// path. False, with the file where it was and *error a phrase ("no trash ..."), when no trash takes it.
bool MoveToTrash(const QString& path, QString* inTrash, QString* error);
