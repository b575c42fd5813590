// Docks match the signal's app URI against their launchers' desktop entries; the object path is ours.
#include "desktopbus/launcherprogress.h"

#include "desktopbus/appidentity.h"
#include "desktopbus/desktopbus.h"

#include <QDBusMessage>
#include <algorithm>
#include <cmath>

LauncherProgress::LauncherProgress(DesktopBus* bus) : m_bus(bus) {}

LauncherProgress::LauncherProgress(const QDBusConnection& bus)
    : m_ownBus(std::make_unique<DesktopBus>(bus)), m_bus(m_ownBus.get()) {}

LauncherProgress::~LauncherProgress() {
    if (m_shown)
        clear();
}

void LauncherProgress::update(double progress, qint64 count) {
    const double bounded = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // The encoder reports several times a second; a tenth of a percent is finer than any icon's bar.
    const int permille = int(std::lround(bounded * 1000));
    if (m_shown && permille == m_permille && count == m_count)
        return;
    m_shown = true;
    m_permille = permille;
    m_count = count;
    send({{QStringLiteral("progress"), bounded},
          {QStringLiteral("progress-visible"), true},
          {QStringLiteral("count"), QVariant::fromValue<qint64>(count)},
          {QStringLiteral("count-visible"), count > 0}});
}

void LauncherProgress::clear() {
    m_shown = false;
    send({{QStringLiteral("progress-visible"), false}, {QStringLiteral("count-visible"), false}});
}

void LauncherProgress::send(const QVariantMap& properties) {
    if (!m_bus)
        return;
    // Needs nothing of this object: an update still waiting for the bus goes out after it is gone.
    m_bus->use(m_bus, [properties](const QDBusConnection& bus) {
        if (!bus.isConnected())
            return;
        QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/org/reelwright/Reelwright"),
                                                         QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                         QStringLiteral("Update"));
        update << QStringLiteral("application://%1.desktop").arg(QString::fromLatin1(AppIdentity::kDesktopId))
               << properties;
        bus.send(update);
    });
}
