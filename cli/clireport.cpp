#include "cli/clireport.h"

#include "app/taskdata.h"
#include "app/tasktext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <sys/ioctl.h>

CliReport::CliReport(Mode mode, int taskCount, std::FILE* out, std::FILE* err)
    : mode_(mode), taskCount_(taskCount), out_(out), err_(err) {}

void CliReport::put(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void CliReport::writeJson(const QJsonObject& object) {
    put(out_, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n');
}

void CliReport::drawLine() {
    if (current_ < 0)
        return;
    const QString head = QStringLiteral("[%1/%2] ").arg(current_ + 1).arg(taskCount_);
    const QString tail = QStringLiteral("  %1%  total %2%  elapsed %3  remaining %4")
                             .arg(currentPercent_)
                             .arg(totalPercent_)
                             .arg(SecondsToTime(double(elapsed_)), SecondsToTime(double(remaining_)));
    // A line longer than the terminal would wrap, and "\r" would no longer get back to its start:
    // a long name gives up its middle.
    QString name = currentName_;
    struct winsize size = {};
    if (::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        const qsizetype room = qsizetype(size.ws_col) - 1 - head.size() - tail.size();
        if (name.size() > room) {
            const qsizetype keep = std::max<qsizetype>(room - 1, 2);
            name = name.left(keep / 2) + QChar(0x2026) + name.right(keep - keep / 2);
        }
    }
    put(out_, u'\r' + head + name + tail + QStringLiteral("\x1b[K"));
    lineShown_ = true;
}

void CliReport::clearLine() {
    if (lineShown_)
        put(out_, QStringLiteral("\r\x1b[K"));
    lineShown_ = false;
}

void CliReport::taskStarted(int task, const QString& input, const QString& commandLine) {
    current_ = task;
    currentName_ = FileNamePart(input);
    currentPercent_ = 0;
    if (mode_ == Mode::Json)
        writeJson(
            {{"event", "task-started"}, {"task", task + 1}, {"input", input}, {"command", commandLine}});
    else if (mode_ == Mode::Terminal)
        drawLine();
}

void CliReport::progress(int task, int currentPercent, int totalPercent) {
    if (task >= 0)
        currentPercent_ = currentPercent;
    totalPercent_ = totalPercent;
    if (mode_ == Mode::Json && task >= 0)
        writeJson({{"event", "progress"},
                   {"task", task + 1},
                   {"percent", currentPercent},
                   {"total-percent", totalPercent},
                   {"elapsed", elapsed_},
                   {"remaining", remaining_}});
    else if (mode_ == Mode::Terminal)
        drawLine();
}

void CliReport::clock(qint64 elapsed, qint64 remaining) {
    elapsed_ = elapsed;
    remaining_ = remaining;
    if (mode_ == Mode::Terminal)
        drawLine();
}

void CliReport::taskFinished(int task, const QString& input, const QString& status,
                             const QString& consoleTail) {
    if (status == kStatusComplete)
        ++complete_;
    else if (status == kStatusFailed)
        ++failed_;
    else
        ++stopped_;
    const bool failed = status == kStatusFailed;
    switch (mode_) {
    case Mode::Json: {
        QJsonObject object{
            {"event", "task-finished"}, {"task", task + 1}, {"input", input}, {"status", status}};
        if (failed)
            object.insert("log", QJsonArray::fromStringList(consoleTail.split(u'\n')));
        writeJson(object);
        break;
    }
    case Mode::Terminal:
    case Mode::Lines:
        clearLine();
        put(out_, QStringLiteral("%1: %2\n").arg(status, input));
        if (failed && !consoleTail.isEmpty())
            put(err_,
                QStringLiteral("  ") + QString(consoleTail).replace(u'\n', QStringLiteral("\n  ")) + u'\n');
        break;
    case Mode::Quiet:
        if (failed)
            put(err_, QStringLiteral("%1: %2\n  %3\n")
                          .arg(status, input, QString(consoleTail).replace(u'\n', QStringLiteral("\n  "))));
        break;
    }
    current_ = -1;
}

void CliReport::runFinished(int exitStatus, bool interrupted) {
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
    QString text = QStringLiteral("%1 of %2 tasks complete").arg(complete_).arg(taskCount_);
    if (failed_ > 0)
        text += QStringLiteral(", %1 failed").arg(failed_);
    if (interrupted)
        text += QStringLiteral(", interrupted");
    put(out_, text + QStringLiteral(" (%1)\n").arg(SecondsToTime(double(elapsed_))));
}
