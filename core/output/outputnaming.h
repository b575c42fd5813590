#pragma once
// Names of a run's output files: the target of each task, the rename rule that keeps sources,
// kept files and earlier outputs of the same run from being overwritten, and the temporary name
// the encoder writes into until it has succeeded.

#include <QSet>
#include <QString>
#include <utility>

// True when the two paths name one file: the texts are equal ignoring letter case, or they lead
// to the same place once ".", ".." and symbolic links are resolved, or (both existing) to the
// same file on disk.
bool IsSameFile(const QString& a, const QString& b);

// Temporary output path beside target, hidden and marked partial, with target's extension so
// the encoder picks the same container: "<dir>/.<base>.partial-<tag><ext>", tag being eight random
// lower-case letters and digits. The base is shortened (never split inside a character) so the
// name fits the folder's name limit whenever target's own name does. No file of that name exists
// when it is returned. This is the one place such names are made.
QString TempOutputPath(const QString& target);

// True when fileName (a name without folder) has the form TempOutputPath gives.
bool IsTempOutputName(const QString& fileName);

// A task's folder below the output folder as a safe relative path: "" or "a/b/" (ends in "/").
// A text that would lead out of the output folder (absolute, or with a "." or ".." part) gives "".
QString SafeSubfolder(const QString& text);

// The longest file name, in encoded bytes, that the file system holding folder accepts (255 when
// the system does not say).
int FileNameLimit(const QString& folder);

// Moves a finished output onto its final name. With replace, an existing file of that name goes to the
// desktop's trash first (the trash of the file system it is on, else the user's own) and *trashed
// names it there; where no trash takes it the move fails and the earlier file stays. Without, the name is claimed in one step that fails with Taken when anything holds the
// name by now (a file, a folder, a link, even one made a moment ago by another program or another
// machine sharing the folder); on a file system that cannot claim atomically, a hard link stands in,
// and where there are no hard links either, the name is tested just before the move.
enum class PlaceResult { Done, Taken, Failed };
PlaceResult MoveIntoPlace(const QString& from, const QString& to, bool replace, QString* error,
                          QString* trashed = nullptr);

// A set of paths compared the way IsSameFile compares them.
class PathSet {
public:
    void insert(const QString& path);
    bool contains(const QString& path) const;
    void clear();

private:
    QSet<QString> texts_;
    QSet<std::pair<quint64, quint64>> files_; // device and inode of paths that existed
};

class OutputNaming {
public:
    struct Task {
        QString outputDir;   // the output folder text; "/" is appended unless present
        QString newFileName; // base name of the output
        QString profileExt;  // "." + the type of the profile the run uses, for every name it makes
        QString inputFile;
        int row = 0; // index in the list; the indexed name carries row + 1
        bool renameChosen = false;
    };

    // Starts a run: forgets earlier claims and protects every source file of the run.
    void reset(const QStringList& inputFiles = {});
    // Protects one more source (of a task that joins the run).
    void protect(const QString& inputFile) { sources_.insert(inputFile); }

    // dir + NewFileName + ProfileExt, or the indexed name dir + NewFileName + "_" + (row + 1) +
    // ProfileExt when that target exists and rename is chosen, names a source of the run, or was
    // given to an earlier task of the run. Both take the extension of the profile the run uses, so
    // a task added before a profile was loaded, or under another one, is named like any other. The indexed
    // name in turn gets "_2", "_3" ... while it is taken the same way. The returned name is claimed for the
    // rest of the run.
    QString targetFor(const Task& task);

    static QString plainTarget(const QString& outputDir, const QString& newFileName, const QString& ext);

private:
    bool taken(const QString& path, bool renameChosen) const;

    PathSet sources_;
    PathSet claimed_;
};
