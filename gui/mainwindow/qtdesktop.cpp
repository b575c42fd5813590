// The real desktop: Qt's message boxes and file dialogs, the desktop's "open", and the login manager.
#include "gui/mainwindow/desktop.h"

#include "desktopbus/desktopbus.h"
#include "desktopbus/desktopnotifier.h"
#include "desktopbus/launcherprogress.h"
#include "desktopbus/sleepinhibitor.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace {

QMessageBox::Icon boxIcon(Desktop::Icon icon) {
    switch (icon) {
    case Desktop::Icon::None:
        return QMessageBox::NoIcon;
    case Desktop::Icon::Information:
        return QMessageBox::Information;
    case Desktop::Icon::Warning:
        return QMessageBox::Warning;
    case Desktop::Icon::Question:
        return QMessageBox::Question;
    case Desktop::Icon::Critical:
        return QMessageBox::Critical;
    }
    // Reached only for a value that matches none of the five named icons, and such a box shows no
    // icon.
    return QMessageBox::NoIcon;
}

} // namespace

// Splits the filter into description|patterns pairs and rebuilds each pair in Qt's "Description
// (p1 p2)" form. For example, "Videos (*.mp4;*.mkv)|*.mp4;*.mkv|All files (*.*)|*.*" becomes
// "Videos (*.mp4 *.mkv)" and "All files (*)".
QStringList QtDesktop::toNameFilters(const QString& filter) {
    // Strips one parenthesized group at the end of a description, so the rebuilt filter does not
    // show its patterns twice.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Steps two parts at a time; a last description with no pattern part after it is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        description.remove(trailingPatterns);
        QStringList patterns;
        for (const QString& pattern : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            // "*.*" means every file there; on this platform a name need not hold a dot.
            const QString p = pattern.trimmed();
            patterns.append(p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
        }
        // A pair whose pattern part holds only separators gives no filter, rather than
        // "Description ()".
        if (patterns.isEmpty())
            continue;
        filters.append(description + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters;
}

void QtDesktop::message(QWidget* owner, const QString& text, const QString& caption, Icon icon) {
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, owner);
    box.exec();
}

void QtDesktop::detailedMessage(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                                const QString& details) {
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, owner);
    box.setDetailedText(details);
    box.exec();
}

bool QtDesktop::askYesNo(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    // Keeps the box that was open before, so a question asked while another is open restores it on
    // return; dismissQuestion always closes the innermost box.
    QWidget* outer = question_;
    question_ = &box;
    const int answer = box.exec();
    question_ = outer;
    return answer == QMessageBox::Yes;
}

void QtDesktop::dismissQuestion() {
    // Does nothing when no question is open, because question_ is then null or another outer box's
    // restored pointer.
    if (auto* box = qobject_cast<QMessageBox*>(question_))
        box->done(QMessageBox::No);
}

QStringList QtDesktop::openFiles(QWidget* owner, const QString& filter) {
    const QStringList filters = toNameFilters(filter);
    // Preselects the first rebuilt filter; with no filters, value(0) gives an empty string.
    QString selected = filters.value(0);
    return QFileDialog::getOpenFileNames(owner, QString(), QString(), filters.join(QStringLiteral(";;")),
                                         &selected);
}

std::optional<QString> QtDesktop::selectFolder(QWidget* owner, const QString& title) {
    const QString folder = QFileDialog::getExistingDirectory(owner, title);
    // A cancelled dialog returns an empty path, which is reported as no choice.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> QtDesktop::saveFile(QWidget* owner, const QString& filter,
                                           const QString& defaultSuffix, const QString& folder) {
    QFileDialog dialog(owner, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(toNameFilters(filter));
    QString suffix = defaultSuffix;
    // The dialog takes the suffix without its dot, so ".mp4" and "mp4" both become "mp4".
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // Cancelling, or accepting with nothing selected, yields no file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

bool QtDesktop::shellOpen(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtDesktop::powerOff(QObject* context, PowerOffDone done) {
    // The system bus is reached (and asked) without waiting; a bus that does not answer counts as missing.
    DesktopBus::system()->use(context, [context, done](const QDBusConnection& bus) {
        if (!bus.isConnected()) {
            // A bus found missing (or silent) before any connection has only Qt's generic "not connected".
            const QDBusError error = bus.lastError();
            // A missing bus often reports only the generic Disconnected error or no message, so a
            // readable reason replaces it then.
            const QString reason = error.message().isEmpty() || error.type() == QDBusError::Disconnected
                                       ? QStringLiteral("the system bus cannot be reached")
                                       : error.message();
            // Deferred to the event loop and tied to context, so done never runs inside the bus
            // lookup and never runs after context is destroyed.
            QTimer::singleShot(0, context, [done, reason] { done(reason); });
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
        call << false; // not interactive: no authentication prompt
        // The answer comes back on the event loop; the window stays usable while logind decides.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kPowerOffTimeoutMs), context);
        // Connected with context as receiver, so the reply is dropped if the window goes first;
        // the watcher is also parented to context and freed with it.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done] {
            const QDBusPendingReply<> reply = *watcher;
            watcher->deleteLater();
            // An empty string tells the caller logind accepted the request; any error message is
            // passed on as the reason.
            done(reply.isError() ? reply.error().message() : QString());
        });
    });
}

QtDesktop::QtDesktop() = default;

QtDesktop::~QtDesktop() = default;

void QtDesktop::keepAwake(bool on) {
    // Turning it off before it was ever turned on creates nothing and touches no bus.
    if (!inhibitor_ && !on)
        return;
    // The inhibitor is made once, on the first request to stay awake, and is then only switched by
    // setWanted.
    if (!inhibitor_)
        inhibitor_ = std::make_unique<SleepInhibitor>(DesktopBus::system(), DesktopBus::session(),
                                                      QStringLiteral("Converting videos"));
    inhibitor_->setWanted(on);
}

void QtDesktop::showRunProgress(double progress, int tasksLeft) {
    // Made on first use and kept, so later updates reuse the same session-bus connection.
    if (!launcher_)
        launcher_ = std::make_unique<LauncherProgress>(DesktopBus::session());
    launcher_->update(progress, tasksLeft);
}

void QtDesktop::clearRunProgress() {
    // Nothing to clear if progress was never shown.
    if (launcher_)
        launcher_->clear();
}

void QtDesktop::notify(const QString& summary, const QString& body) {
    // Created on the first notification and reused for every later one.
    if (!notifier_)
        notifier_ = std::make_unique<DesktopNotifier>(DesktopBus::session());
    notifier_->notify(summary, body);
}
