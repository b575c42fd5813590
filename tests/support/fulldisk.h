#pragma once
// The real encoder on a disk that fills up: a program folder's encoder becomes a small script that
// runs the real ffmpeg with the full-disk library (tests/helpers/enospc_shim.c) preloaded, so its
// writes into files below one folder fail with "No space left on device" once those files have grown
// by a given number of bytes. Only the encoder is limited, never the test process.

#include <QString>

struct FullDisk {
    QString folder;         // the files below it share the room (subfolders included)
    qint64 room = 0;        // bytes they may still grow by, for each encoder process
    bool failClose = false; // close() fails too once the room is used up, as on a network file system
};

// Writes at scriptPath (e.g. TestProgramDir::encoderPath(), replacing its link) a script that runs
// encoder with disk's limits, passing its arguments on. False when it cannot be written.
bool WriteFullDiskEncoder(const QString& scriptPath, const FullDisk& disk,
                          const QString& encoder = QStringLiteral(RW_FFMPEG));
