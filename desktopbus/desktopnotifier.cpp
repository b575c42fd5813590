// The notification service may read the body as markup, so a file name such as "Tom & Jerry <1>.mp4"
// would show garbled or not at all. It is asked once whether it does, and the body escaped if so.
#include "desktopbus/desktopnotifier.h"

#include "desktopbus/appidentity.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

void DesktopNotifier::notify(const QString& summary, const QString& body) {
    if (!m_bus.isConnected())
        return;
    switch (m_markup) {
    case Markup::Unknown:
        m_waiting.append({summary, body});
        askCapabilities();
        break;
    case Markup::Asking:
        m_waiting.append({summary, body});
        break;
    case Markup::Read:
    case Markup::Shown:
        send(summary, body);
        break;
    }
}

void DesktopNotifier::askCapabilities() {
    m_markup = Markup::Asking;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        const QList<std::pair<QString, QString>> waiting = std::exchange(m_waiting, {});
        if (reply.isError()) {
            // No service now; ask again with the next notice, one may have started meanwhile.
            m_markup = Markup::Unknown;
            return;
        }
        m_markup = reply.value().contains(QStringLiteral("body-markup")) ? Markup::Read : Markup::Shown;
        for (const auto& [summary, body] : waiting)
            send(summary, body);
    });
}

void DesktopNotifier::send(const QString& summary, const QString& body) const {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QString id = QString::fromLatin1(AppIdentity::kDesktopId);
    call << QString::fromLatin1(AppIdentity::kName) // app name
         << 0u                                      // replaces no earlier notice
         << id                                      // icon name
         << summary << (m_markup == Markup::Read ? body.toHtmlEscaped() : body) << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), id}} // ties the notice to the menu entry
         << -1;                                                // the service's own display time
    // Fire and forget: the answer is only the notice's number.
    m_bus.send(call);
}
