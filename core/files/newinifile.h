#pragma once
// The program's reader and writer of INI text: the whole file held as lines, sections and keys found
// by case-insensitive containment, edits in place, the file written back on Close when it changed.

#include "core/files/ownfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class IniIndex;

class TNewInifile {
public:
    // Reads the file when it exists. A file that exists but cannot be read (a folder, a pipe or a
    // device, more than maxBytes) leaves the store empty and sets error(); Close then never replaces it.
    explicit TNewInifile(const QString& fileName, qint64 maxBytes = OwnFile::kProfileCap);
    ~TNewInifile();
    TNewInifile(const TNewInifile&) = delete;
    TNewInifile& operator=(const TNewInifile&) = delete;

    // Look-ups go through an index of the text made once (and again after Lines changed), so the cost
    // of a read does not grow with the size of the file.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    double ReadFloat(const QString& section, const QString& key, double def) const;
    // True when ReadString would find the key (and so not return its default).
    bool ValueExists(const QString& section, const QString& key) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Writes all lines, each ended by CR LF, atomically (the old file stays whole until the new one
    // is complete), but only when Lines differ from what was read: reading never writes, and an
    // untouched file keeps its bytes and line ends. Returns false and sets error() when the file could
    // not be read (it is then never replaced), could not be written, or holds what its lines cannot
    // give back (a NUL byte or other bytes that are not text): such a file is left as it is.
    bool Close();

    // "Cannot read|write <file>: <reason>", empty while nothing failed.
    QString error() const { return error_; }

    QString FileName;
    QStringList Lines;

private:
    const IniIndex& index() const;

    QString error_;
    QByteArray onDisk_;       // the bytes read at construction
    QStringList readLines_;   // Lines as read (or as last written): Close writes only when they differ
    QString notText_;         // why the file's bytes cannot be written back from Lines; empty when they can
    bool readFailed_ = false; // the file exists but could not be read: Close must not replace it
    bool latin1_ = false;     // the file was not UTF-8 and is written back byte for byte

    // The index and the Lines it was made from; a copy shares Lines' data until Lines is changed,
    // so a change made from outside (Lines is public) is seen and the index made again.
    mutable std::unique_ptr<IniIndex> index_;
    mutable QStringList indexedLines_;
};
