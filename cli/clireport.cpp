/*
 * Turns run events into output in one of four modes: on a terminal a single live line redrawn in
 * place, elsewhere one line per finished task, with --json one compact JSON object a line, and in
 * quiet mode only failures. Each event updates the counters and the map of running tasks before
 * anything is written. The terminal line is cleared before a task's own line is printed and drawn
 * again after it, so the two never mix. Every write is flushed at once.
 */
#include "cli/clireport.h"

#include "core/text/tasktext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <sys/ioctl.h>

namespace {

// A name cut in its middle to at most room characters.
QString Shortened(const QString& name, qsizetype room) {
    // A name that fits is kept whole; otherwise room-1 characters are kept, half from the start
    // and the rest from the end, around an ellipsis: with room 10, 4 + "…" + 5 characters. At
    // least three characters come back however small room is.
    if (name.size() <= room)
        return name;
    const qsizetype keep = std::max<qsizetype>(room - 1, 2);
    return name.left(keep / 2) + QChar(0x2026) + name.right(keep - keep / 2);
}

} // namespace

CliReport::CliReport(Mode mode, int taskCount, std::FILE* out, std::FILE* err)
    : mode_(mode), taskCount_(taskCount), out_(out), err_(err) {}

void CliReport::put(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushing each write makes every piece appear at once and keeps stdout and stderr in the
    // order written.
    std::fflush(stream);
}

void CliReport::writeJson(const QJsonObject& object) {
    // Compact JSON holds no line breaks, so each object is exactly one line.
    put(out_, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n');
}

QString CliReport::liveLine(int width) const {
    // Started counts every task that has begun: finished in any way or still running.
    const int started = complete_ + failed_ + stopped_ + int(running_.size());
    const QString head = QStringLiteral("[%1/%2] ").arg(started).arg(taskCount_) +
                         (paused_ ? QStringLiteral("paused  ") : QString());
    QString tail =
        QStringLiteral("  total %1%  elapsed %2").arg(totalPercent_).arg(SecondsToTime(double(elapsed_)));
    if (remaining_ >= 0)
        tail += QStringLiteral("  remaining %1").arg(SecondsToTime(double(remaining_)));
    // Every running task with its own percentage; a line longer than the terminal would wrap, and "\r"
    // would no longer get back to its start, so long names give up their middle, and when even that
    // does not fit the line only counts them.
    const auto body = [this](qsizetype nameRoom) {
        QStringList parts;
        for (const Running& r : running_)
            parts << Shortened(r.name, nameRoom) + QStringLiteral(" %1%").arg(r.percent);
        return parts.join(QStringLiteral(", "));
    };
    QString middle = body(std::numeric_limits<qsizetype>::max());
    if (width > 0) {
        // Head and tail are never shortened; one column of the width is also kept free.
        const qsizetype room = qsizetype(width) - 1 - head.size() - tail.size();
        if (middle.size() > room && !running_.isEmpty()) {
            // Each name gets an equal share after the ", " separators and five characters for "
            // 100%": with room 60 and two tasks, (60 - 2) / 2 - 5 = 24. Below 6 characters only
            // the count is shown.
            const qsizetype each = (room - 2 * (running_.size() - 1)) / running_.size() - 5;
            middle = each >= 6 ? body(each) : QStringLiteral("%1 running").arg(running_.size());
        }
    }
    return head + middle + tail;
}

void CliReport::drawLine() {
    // Only Terminal mode has a live line, and there is nothing to draw when no task runs and the
    // run is not paused.
    if (mode_ != Mode::Terminal || (running_.isEmpty() && !paused_))
        return;
    struct winsize size = {};
    // When out_ is not a terminal the ioctl fails and the width is 0, so the line is not cut.
    const int width = ::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    // "\r" goes back to the start of the line and "\x1b[K" erases what is left of an earlier,
    // longer line.
    put(out_, u'\r' + liveLine(width) + QStringLiteral("\x1b[K"));
    lineShown_ = true;
}

void CliReport::clearLine() {
    if (lineShown_)
        put(out_, QStringLiteral("\r\x1b[K"));
    lineShown_ = false;
}

void CliReport::taskStarted(int task, const QString& input, const QString& commandLine) {
    running_.insert(task, {FileNamePart(input), 0});
    if (mode_ == Mode::Json)
        writeJson(
            {{"event", "task-started"}, {"task", task + 1}, {"input", input}, {"command", commandLine}});
    drawLine();
}

void CliReport::taskProgress(int task, int percent) {
    const auto it = running_.find(task);
    // Progress for a task that has not started or has already finished is dropped.
    if (it == running_.end())
        return;
    it->percent = percent;
    if (mode_ == Mode::Json) {
        QJsonObject object{{"event", "progress"},
                           {"task", task + 1},
                           {"percent", percent},
                           {"total-percent", totalPercent_},
                           {"elapsed", elapsed_}};
        if (remaining_ >= 0)
            object.insert("remaining", remaining_);
        writeJson(object);
    }
    drawLine();
}

void CliReport::totalProgress(int totalPercent) {
    totalPercent_ = totalPercent;
    drawLine();
}

void CliReport::clock(qint64 elapsed, qint64 remaining) {
    elapsed_ = elapsed;
    remaining_ = remaining;
    drawLine();
}

void CliReport::paused(bool on) {
    paused_ = on;
    if (mode_ == Mode::Json)
        writeJson({{"event", on ? "paused" : "resumed"}, {"elapsed", elapsed_}});
    else if (mode_ == Mode::Lines)
        put(out_, on ? QStringLiteral("paused\n") : QStringLiteral("resumed\n"));
    if (mode_ == Mode::Terminal) {
        // The line stays as it is while the program is stopped; a stopped one has its own line.
        drawLine();
        if (on && lineShown_)
            put(out_, QStringLiteral("\n"));
        // With lineShown_ false, the next clearLine leaves the paused line standing.
        lineShown_ = false;
    }
}

void CliReport::taskFinished(int task, const QString& input, TaskStatus status, const QString& detail,
                             const QString& output) {
    running_.remove(task);
    // Any status other than Complete or Failed counts as stopped.
    if (status == TaskStatus::Complete)
        ++complete_;
    else if (status == TaskStatus::Failed)
        ++failed_;
    else
        ++stopped_;
    const bool failed = status == TaskStatus::Failed;
    const QString text = StatusText(status);
    switch (mode_) {
    case Mode::Json: {
        // Task numbers are shown from 1.
        QJsonObject object{
            {"event", "task-finished"}, {"task", task + 1}, {"input", input}, {"status", text}};
        if (!output.isEmpty())
            object.insert("output", output);
        // A failed task's detail goes out as a "log" array, one entry per line.
        if (failed)
            object.insert("log", QJsonArray::fromStringList(detail.split(u'\n')));
        writeJson(object);
        break;
    }
    case Mode::Terminal:
    case Mode::Lines:
        // Lines mode never shows a live line, so clearing and drawing do nothing there.
        clearLine();
        put(out_, QStringLiteral("%1: %2\n").arg(text, input));
        // Failure details go to err_, each line indented by two blanks.
        if (failed && !detail.isEmpty())
            put(err_, QStringLiteral("  ") + QString(detail).replace(u'\n', QStringLiteral("\n  ")) + u'\n');
        drawLine();
        break;
    case Mode::Quiet:
        if (failed)
            put(err_, QStringLiteral("%1: %2\n  %3\n")
                          .arg(text, input, QString(detail).replace(u'\n', QStringLiteral("\n  "))));
        break;
    }
}

void CliReport::runFinished(int exitStatus, bool interrupted) {
    // JSON ends with one summary object; no live line exists to clear.
    if (mode_ == Mode::Json) {
        writeJson({{"event", "run-finished"},
                   {"exit-status", exitStatus},
                   {"tasks", taskCount_},
                   {"complete", complete_},
                   {"failed", failed_},
                   {"stopped", stopped_},
                   {"interrupted", interrupted},
                   {"elapsed", elapsed_}});
        return;
    }
    clearLine();
    if (mode_ == Mode::Quiet)
        return;
    // For example "3 of 5 tasks complete, 1 failed"; stopped tasks are not named on their own.
    QString text = QStringLiteral("%1 of %2 tasks complete").arg(complete_).arg(taskCount_);
    if (failed_ > 0)
        text += QStringLiteral(", %1 failed").arg(failed_);
    if (interrupted)
        text += QStringLiteral(", interrupted");
    put(out_, text + QStringLiteral(" (%1)\n").arg(SecondsToTime(double(elapsed_))));
}
