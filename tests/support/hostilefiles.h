#pragma once
// What a careless or hostile hand may put at one of the program's own paths (preferences, a
// profile, a list of inputs, the saved task list, the record of temporary outputs), for the tests
// that make sure every reader refuses it at once instead of hanging or reading without end.

#include <QString>

enum class HostileFile {
    Pipe,       // a named pipe that no one writes: a blocking open waits for ever
    DeviceLink, // a link to /dev/zero: reading it never ends
    Oversized,  // a regular file one byte over the cap (sparse, so it costs no disk)
};

// Puts kind at path in place of the file there, making its folder when missing; cap is the reader's
// cap (Oversized only).
bool PlantHostileFile(HostileFile kind, const QString& path, qint64 cap);

// What stands at path (its type, size and link target, not following links), to see that a
// reader left it as it was.
QString Fingerprint(const QString& path);

// The phrase a reader's report holds for kind: "not a regular file" or "larger than".
QString HostileReason(HostileFile kind);

// Makes folder's entries fixed, or free again: read-only for an ordinary user, immutable as well for
// root, whom permissions do not stop. False when entries can still be made (nothing to test then).
bool FixEntries(const QString& folder, bool fixed);
