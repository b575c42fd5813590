#pragma once
// What reelwright-cli tells while it runs: a live progress line on a terminal, one line per
// finished task elsewhere, one JSON object a line with --json, or only failures with -q.

#include "core/tasks/task.h"

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <cstdio>

class CliReport {
public:
    enum class Mode { Terminal, Lines, Json, Quiet };

    CliReport(Mode mode, int taskCount, std::FILE* out = stdout, std::FILE* err = stderr);

    // commandLine: the encoder's program and arguments, as a dry run prints them.
    void taskStarted(int task, const QString& input, const QString& commandLine);
    // One running task's own percentage.
    void taskProgress(int task, int percent);
    void totalProgress(int totalPercent);
    // The run clock, once a second: elapsed seconds, and the remaining ones or -1 while there is no
    // estimate yet.
    void clock(qint64 elapsed, qint64 remaining);
    void paused(bool on);
    // output: the file a complete task wrote.
    void taskFinished(int task, const QString& input, TaskStatus status, const QString& detail,
                      const QString& output);
    void runFinished(int exitStatus, bool interrupted);

    // The live line for a terminal width (0: no limit), without the leading "\r".
    QString liveLine(int width) const;

private:
    void writeJson(const class QJsonObject& object);
    void drawLine();
    void clearLine();
    void put(std::FILE* stream, const QString& text);

    struct Running {
        QString name;
        int percent = 0;
    };

    Mode mode_;
    int taskCount_;
    std::FILE* out_;
    std::FILE* err_;
    QMap<int, Running> running_; // by task, in task order
    int totalPercent_ = 0;
    qint64 elapsed_ = 0;
    qint64 remaining_ = -1;
    bool paused_ = false;
    int complete_ = 0;
    int failed_ = 0;
    int stopped_ = 0;
    bool lineShown_ = false;
};
