// The login manager answers Inhibit with a descriptor that holds the block while it is open; the portal
// answers with a request object that holds it until closed. One question is on its way at a time; its
// answer is kept only if the block is still wanted then.
#include "desktopbus/sleepinhibitor.h"

#include "desktopbus/appidentity.h"
#include "desktopbus/desktopbus.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
// The portal's flags for suspending and for the session going idle.
constexpr uint kPortalSuspend = 4;
constexpr uint kPortalIdle = 8;
// How long a service may take to hand out an inhibitor; a run does not wait for it either way.
constexpr int kAnswerMs = 10000;

void closePortalRequest(const QDBusConnection& bus, const QString& path) {
    // Nothing waits for the answer; the portal also drops the request when our connection goes.
    bus.send(QDBusMessage::createMethodCall(
        kPortalService, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close")));
}

} // namespace

SleepInhibitor::SleepInhibitor(DesktopBus* loginBus, DesktopBus* portalBus, const QString& why,
                               QObject* parent)
    : QObject(parent), m_loginBus(loginBus), m_portalBus(portalBus), m_why(why) {}

SleepInhibitor::SleepInhibitor(const QDBusConnection& loginBus, const QDBusConnection& portalBus,
                               const QString& why, QObject* parent)
    : QObject(parent), m_loginBus(new DesktopBus(loginBus, this)),
      m_portalBus(new DesktopBus(portalBus, this)), m_why(why) {}

SleepInhibitor::~SleepInhibitor() {
    // An answer still on its way finds this object gone and lets its inhibitor go.
    m_loginFd = QDBusUnixFileDescriptor();
    if (!m_portalRequest.isEmpty())
        closePortalRequest(m_portal, m_portalRequest);
}

bool SleepInhibitor::isHeld() const {
    return m_loginFd.isValid() || !m_portalRequest.isEmpty();
}

void SleepInhibitor::setWanted(bool wanted) {
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    if (wanted && !m_asking && !isHeld())
        askLogin();
    else if (!wanted && isHeld())
        release();
}

void SleepInhibitor::askLogin() {
    m_asking = true;
    if (!m_loginBus) {
        askPortal();
        return;
    }
    m_loginBus->use(this, [this](const QDBusConnection& bus) {
        if (!m_wanted)
            m_asking = false;
        else if (!bus.isConnected())
            askPortal();
        else
            askLoginOn(bus);
    });
}

void SleepInhibitor::askLoginOn(const QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QString::fromLatin1(AppIdentity::kName) << m_why
         << QStringLiteral("block");
    // Not parented: if this object goes first, the answer still arrives and its descriptor is closed.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMs));
    const QPointer<SleepInhibitor> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [self, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (!self)
            return;
        if (reply.isError() || !reply.value().isValid())
            self->askingFailed();
        else
            self->take(reply.value(), QString());
    });
}

void SleepInhibitor::askPortal() {
    if (!m_portalBus) {
        m_asking = false;
        return;
    }
    m_asking = true;
    m_portalBus->use(this, [this](const QDBusConnection& bus) {
        m_portal = bus;
        if (!m_wanted || !bus.isConnected())
            m_asking = false;
        else
            askPortalOn(bus);
    });
}

void SleepInhibitor::askPortalOn(const QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    call << QString() << (kPortalSuspend | kPortalIdle) << QVariantMap{{QStringLiteral("reason"), m_why}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMs));
    const QPointer<SleepInhibitor> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [self, bus, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            if (self)
                self->m_asking = false;
            return;
        }
        if (!self) {
            closePortalRequest(bus, reply.value().path());
            return;
        }
        self->take(QDBusUnixFileDescriptor(), reply.value().path());
    });
}

void SleepInhibitor::askingFailed() {
    // Where there is no login manager (or it refuses), the desktop portal may still keep the session up.
    if (m_wanted)
        askPortal();
    else
        m_asking = false;
}

void SleepInhibitor::take(const QDBusUnixFileDescriptor& loginFd, const QString& portalRequest) {
    m_asking = false;
    if (!m_wanted) {
        // Paused or ended while the question was on its way: let the block go at once.
        if (!portalRequest.isEmpty())
            closePortalRequest(m_portal, portalRequest);
        return;
    }
    m_loginFd = loginFd;
    m_portalRequest = portalRequest;
    emit heldChanged(true);
}

void SleepInhibitor::release() {
    m_loginFd = QDBusUnixFileDescriptor();
    if (!m_portalRequest.isEmpty())
        closePortalRequest(m_portal, m_portalRequest);
    m_portalRequest.clear();
    emit heldChanged(false);
}
