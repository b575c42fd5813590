#pragma once
// What every harness needs: a failed invariant stops the fuzzer with a readable reason.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Where a harness keeps its one file: in memory when the system offers it, since every save ends in
// a sync that a disk would make slow.
inline QString fuzzFolder() {
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

// The bytes of a file, or a text no file holds when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// Writes bytes as the harness's one file, named after the harness and this process; returns its path.
inline QString writeFuzzFile(const char* name, const QByteArray& bytes) {
    const QString path = fuzzFolder() + QStringLiteral("/rw-fuzz-%2-%1")
                                            .arg(QString::fromLatin1(name))
                                            .arg(QCoreApplication::applicationPid());
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
    return path;
}
