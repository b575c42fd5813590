// The notification service may read the body as markup, so a file name such as "Tom & Jerry <1>.mp4"
// would show garbled or not at all. It is asked once whether it does, and the body escaped if so.
#include "desktopbus/desktopnotifier.h"

#include "desktopbus/appidentity.h"
#include "desktopbus/desktopbus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// How long the service may take to say what it reads; the notices wait that long at most.
constexpr int kAnswerMs = 10000;

} // namespace

DesktopNotifier::DesktopNotifier(DesktopBus* bus, QObject* parent) : QObject(parent), m_bus(bus) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(new DesktopBus(bus, this)) {}

void DesktopNotifier::notify(const QString& summary, const QString& body) {
    if (!m_bus)
        return;
    const std::optional<QDBusConnection> bus = m_bus->connection();
    if (bus && !bus->isConnected())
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
        send(*bus, summary, body);
        break;
    }
}

void DesktopNotifier::askCapabilities() {
    m_markup = Markup::Asking;
    m_bus->use(this, [this](const QDBusConnection& bus) {
        if (!bus.isConnected()) {
            m_waiting.clear();
            m_markup = Markup::Unknown;
            return;
        }
        const QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, bus, watcher] {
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
                send(bus, summary, body);
        });
    });
}

void DesktopNotifier::send(const QDBusConnection& bus, const QString& summary, const QString& body) const {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QString id = QString::fromLatin1(AppIdentity::kDesktopId);
    call << QString::fromLatin1(AppIdentity::kName) // app name
         << 0u                                      // replaces no earlier notice
         << id                                      // icon name
         << summary << (m_markup == Markup::Read ? body.toHtmlEscaped() : body) << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), id}} // ties the notice to the menu entry
         << -1;                                                // the service's own display time
    // Fire and forget: the answer is only the notice's number.
    bus.send(call);
}
