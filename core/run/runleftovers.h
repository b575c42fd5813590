#pragma once
// The record of the temporary outputs that runs have made, kept in the user's state folder, so
// that the partial files of a run that never ended (the program was killed, the power went) can be
// removed the next time a run writes into that folder. A file is removed only when it is both
// recorded here by a program that is no longer running and named like a temporary output; no other
// file is ever touched. Several programs may share the record: every change is made under a lock.

#include <QString>
#include <QStringList>

class TempRecord {
public:
    // stateDir ends in "/"; an empty one makes a record that keeps nothing and removes nothing.
    explicit TempRecord(const QString& stateDir = QString());

    // The record's file: stateDir + "temporary-outputs.json"; empty without a state folder.
    QString filePath() const;

    // Notes tempPath as made by this program, before the encoder writes into it. False when the
    // record could not be written (the run goes on; such a file is simply never cleaned up).
    bool add(const QString& tempPath);
    // Forgets tempPath, once it has been renamed onto its final name or removed.
    void remove(const QString& tempPath);
    // Removes the temporary output tempPath of a task that did not succeed, and forgets it only once
    // nothing is left at that name: one that cannot be removed (its folder made read-only) stays
    // recorded, so removeLeftovers takes it when this program has ended. True when it is gone.
    bool discard(const QString& tempPath);

    // Removes the recorded temporary files in folder and its subfolders whose program has ended,
    // and forgets them, as well as recorded files that are gone. Returns the paths removed.
    QStringList removeLeftovers(const QString& folder);

    // The first problem met reading the record's file ("The record of temporary outputs <file>
    // cannot be read (<reason>); it is taken as empty..."), for the caller to report once; empty
    // while there was none. A pipe, socket, device or folder at that name is never written over, so
    // nothing is recorded then; a file too large or unreadable is read as empty and replaced.
    QString problem() const { return problem_; }

private:
    void note(const QString& problem);

    QString path_;
    QString problem_;
};
