#pragma once
// What reelwright-cli tells while it runs: a live progress line on a terminal, one line per
// finished task elsewhere, one JSON object a line with --json, or only failures with -q.

#include <QString>
#include <QtGlobal>

#include <cstdio>

class CliReport {
public:
    enum class Mode { Terminal, Lines, Json, Quiet };

    CliReport(Mode mode, int taskCount, std::FILE* out = stdout, std::FILE* err = stderr);

    void taskStarted(int task, const QString& input, const QString& commandLine);
    void progress(int task, int currentPercent, int totalPercent);
    // The run clock, once a second (elapsed and remaining seconds as the window shows them).
    void clock(qint64 elapsed, qint64 remaining);
    void taskFinished(int task, const QString& input, const QString& status, const QString& consoleTail);
    void runFinished(int exitStatus, bool interrupted);

private:
    void writeJson(const class QJsonObject& object);
    void drawLine();
    void clearLine();
    void put(std::FILE* stream, const QString& text);

    Mode mode_;
    int taskCount_;
    std::FILE* out_;
    std::FILE* err_;
    int current_ = -1; // the task the live line shows
    QString currentName_;
    int currentPercent_ = 0;
    int totalPercent_ = 0;
    qint64 elapsed_ = 0;
    qint64 remaining_ = 0;
    int complete_ = 0;
    int failed_ = 0;
    int stopped_ = 0;
    bool lineShown_ = false;
};
