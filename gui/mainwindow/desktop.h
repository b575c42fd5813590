#pragma once
// What the program asks of the desktop: message boxes, questions, file and folder pickers,
// opening a file or folder with its application, and powering the machine off.
// QtDesktop does it for real; tests hand the windows a scripted fake.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class DesktopNotifier;
class LauncherProgress;
class QObject;
class QWidget;
class SleepInhibitor;

class Desktop {
public:
    enum class Icon { None, Information, Warning, Question, Critical };

    virtual ~Desktop() = default;

    // A message box with one OK button, owned by owner.
    virtual void message(QWidget* owner, const QString& text, const QString& caption, Icon icon) = 0;
    // The same with details (plain text, one item a line) that the user can unfold below the text.
    virtual void detailedMessage(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                                 const QString& details) = 0;
    // A Yes/No question with the question icon; true for Yes.
    virtual bool askYesNo(QWidget* owner, const QString& text, const QString& caption) = 0;
    // Closes the question askYesNo is showing, as if No was answered (something made it moot).
    virtual void dismissQuestion() {}
    // The open dialog: several existing files; filter in "description|pattern|..." form.
    virtual QStringList openFiles(QWidget* owner, const QString& filter) = 0;
    // The folder picker; no value when the user cancels.
    virtual std::optional<QString> selectFolder(QWidget* owner, const QString& title) = 0;
    // The save dialog without an overwrite prompt, opening in folder; no value when the user cancels.
    virtual std::optional<QString> saveFile(QWidget* owner, const QString& filter,
                                            const QString& defaultSuffix, const QString& folder) = 0;
    // Opens a file or folder with the desktop's application for it; false when nothing could show it.
    virtual bool shellOpen(const QString& path) = 0;
    // Asks the system to shut down and power off without waiting for it: done runs later on the
    // event loop (never after context is gone) with an empty text when the request was accepted,
    // else the reason it was refused or not answered in time.
    using PowerOffDone = std::function<void(const QString& refusal)>;
    virtual void powerOff(QObject* context, PowerOffDone done) = 0;

    // While a run converts the computer is asked not to sleep; false lets it sleep again. Missing
    // services are no error, and nothing here waits.
    virtual void keepAwake(bool on) = 0;
    // The run's progress (0..1) and the tasks still to do on the program's icon in the task bar or
    // dock; clearRunProgress() takes them away.
    virtual void showRunProgress(double progress, int tasksLeft) = 0;
    virtual void clearRunProgress() = 0;
    // A notification of the desktop, for a user who is not looking at the window.
    virtual void notify(const QString& summary, const QString& body) = 0;
};

// The real desktop, built on Qt's dialogs and services and the login manager.
class QtDesktop : public Desktop {
public:
    void message(QWidget* owner, const QString& text, const QString& caption, Icon icon) override;
    void detailedMessage(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                         const QString& details) override;
    bool askYesNo(QWidget* owner, const QString& text, const QString& caption) override;
    void dismissQuestion() override;
    QStringList openFiles(QWidget* owner, const QString& filter) override;
    std::optional<QString> selectFolder(QWidget* owner, const QString& title) override;
    std::optional<QString> saveFile(QWidget* owner, const QString& filter, const QString& defaultSuffix,
                                    const QString& folder) override;
    bool shellOpen(const QString& path) override;
    void powerOff(QObject* context, PowerOffDone done) override;
    void keepAwake(bool on) override;
    void showRunProgress(double progress, int tasksLeft) override;
    void clearRunProgress() override;
    void notify(const QString& summary, const QString& body) override;

    QtDesktop();
    ~QtDesktop() override;

    // How long the login manager may take to answer a power-off request.
    static constexpr int kPowerOffTimeoutMs = 25000;

    // "desc|pattern|desc|pattern" as Qt's "desc (patterns);;..." name filters.
    static QStringList toNameFilters(const QString& filter);

private:
    QWidget* question_ = nullptr; // the question askYesNo shows, while it is up
    // Made when first needed: a program that never converts never asks the buses anything.
    std::unique_ptr<SleepInhibitor> inhibitor_;
    std::unique_ptr<LauncherProgress> launcher_;
    std::unique_ptr<DesktopNotifier> notifier_;
};
