/*
 * Writes a shell script that runs the given encoder in its place with a preloaded shim, passing
 * the disk's folder, its room in bytes and whether closing should fail through RW_ENOSPC_*
 * environment variables; ShellQuoted makes each path one literal shell word.
 */
#include "support/fulldisk.h"

#include "support/clips.h"

#include <QFile>

namespace {

// text as one word of the shell, taken literally.
QString ShellQuoted(QString text) {
    // Each quote inside becomes '\'' (close the word, an escaped quote, reopen), so it's gives
    // 'it'\''s'.
    return u'\'' + text.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

} // namespace

// The shim goes first in LD_PRELOAD, and any value the caller already set is kept after a colon.
bool WriteFullDiskEncoder(const QString& scriptPath, const FullDisk& disk, const QString& encoder) {
    // exec keeps the process the caller started, so stopping it stops the encoder itself.
    const QString script =
        QStringLiteral("#!/bin/sh\n"
                       "# The real encoder on a disk with little room (written by a test).\n"
                       "RW_ENOSPC_DIR=%1\n"
                       "RW_ENOSPC_BYTES=%2\n"
                       "RW_ENOSPC_CLOSE=%3\n"
                       "LD_PRELOAD=%4${LD_PRELOAD:+:$LD_PRELOAD}\n"
                       "export RW_ENOSPC_DIR RW_ENOSPC_BYTES RW_ENOSPC_CLOSE LD_PRELOAD\n"
                       "exec %5 \"$@\"\n")
            .arg(ShellQuoted(disk.folder))
            .arg(disk.room)
            .arg(disk.failClose ? 1 : 0)
            .arg(ShellQuoted(QStringLiteral(RW_ENOSPC_SHIM)), ShellQuoted(encoder));
    QFile::remove(scriptPath);
    // Mode 0755: the script must be executable to be started as the encoder.
    return WriteBytes(scriptPath, script.toUtf8()) &&
           QFile::setPermissions(scriptPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther);
}
