#pragma once
// What every harness needs: a failed invariant stops the fuzzer with a readable reason.

#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Where a harness keeps its one file: in memory when the system offers it, since every save ends in
// a sync that a disk would make slow.
inline QString fuzzFolder() {
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
