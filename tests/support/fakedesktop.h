#pragma once
// A scripted desktop for window tests: records every message box, question, dialog, shell open
// and power-off request, and answers from queues the test fills (cancel / No when a queue is empty).

#include "gui/mainwindow/desktop.h"

#include <QQueue>
#include <functional>
#include <QString>
#include <QStringList>
#include <QVector>

class FakeDesktop : public Desktop {
public:
    struct Message {
        QString text;
        QString caption;
        Icon icon;
        QString details; // of a detailed message
    };

    QVector<Message> messages;       // message boxes and questions, in order
    QQueue<bool> yesNoAnswers;       // answers to askYesNo; No when empty
    std::function<void()> whileAsking; // run once inside the next askYesNo, before it answers
    int questionsDismissed = 0;        // dismissQuestion calls
    QQueue<QStringList> openAnswers; // results of openFiles; cancel (empty) when empty
    QQueue<QString> folderAnswers;   // results of selectFolder; cancel when empty
    QQueue<QString> saveAnswers;     // results of saveFile; cancel when empty
    QStringList folderTitles;        // titles the folder picker was shown with
    QStringList openFilters;         // filters the open dialog was shown with
    QStringList saveFolders;         // folders the save dialog opened in
    QStringList shellOpened;         // paths handed to shellOpen
    bool shellOpenWorks = true;      // what shellOpen answers
    int powerOffs = 0;
    // The login manager's answer to powerOff, given at once: empty accepts, a text refuses. With
    // holdPowerOff the answer waits in pendingPowerOff until the test calls it.
    QString powerOffRefusal;
    bool holdPowerOff = false;
    std::function<void()> pendingPowerOff;
    QList<bool> awake;                     // every keepAwake, in order
    QList<QPair<double, int>> runProgress; // every showRunProgress
    int runProgressCleared = 0;
    QStringList notifications; // "summary: body"
    bool keptAwake() const { return !awake.isEmpty() && awake.last(); }

    void message(QWidget*, const QString& text, const QString& caption, Icon icon) override {
        messages.append({text, caption, icon, {}});
    }
    // Goes through message(), so a desktop that records messages sees this one too.
    void detailedMessage(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                         const QString& details) override {
        message(owner, text, caption, icon);
        messages.last().details = details;
    }
    bool askYesNo(QWidget*, const QString& text, const QString& caption) override {
        messages.append({text, caption, Icon::Question, {}});
        const bool answer = yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
        // What happens while the question is up (the event loop runs under a real one).
        if (whileAsking) {
            const std::function<void()> during = std::move(whileAsking);
            whileAsking = nullptr;
            const int before = questionsDismissed;
            during();
            if (questionsDismissed != before)
                return false;
        }
        return answer;
    }
    void dismissQuestion() override { ++questionsDismissed; }
    QStringList openFiles(QWidget*, const QString& filter) override {
        openFilters.append(filter);
        return openAnswers.isEmpty() ? QStringList{} : openAnswers.dequeue();
    }
    std::optional<QString> selectFolder(QWidget*, const QString& title) override {
        folderTitles.append(title);
        if (folderAnswers.isEmpty())
            return std::nullopt;
        return folderAnswers.dequeue();
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&,
                                    const QString& folder) override {
        saveFolders.append(folder);
        if (saveAnswers.isEmpty())
            return std::nullopt;
        return saveAnswers.dequeue();
    }
    bool shellOpen(const QString& path) override {
        shellOpened.append(path);
        return shellOpenWorks;
    }
    void keepAwake(bool on) override { awake.append(on); }
    void showRunProgress(double progress, int tasksLeft) override {
        runProgress.append({progress, tasksLeft});
    }
    void clearRunProgress() override { ++runProgressCleared; }
    void notify(const QString& summary, const QString& body) override {
        notifications.append(summary + QStringLiteral(": ") + body);
    }
    void powerOff(QObject*, PowerOffDone done) override {
        ++powerOffs;
        const QString refusal = powerOffRefusal;
        if (holdPowerOff)
            pendingPowerOff = [done, refusal] { done(refusal); };
        else
            done(refusal);
    }
};
