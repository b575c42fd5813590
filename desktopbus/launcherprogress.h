// The progress bar and the count on the program's icon in the task bar or dock: the launcher-entry
// signal that docks listen for on the session bus. Without such a dock (or bus) nobody hears it, which is
// fine; what is said before the bus is reached is said once it is.
#pragma once

#include <QDBusConnection>
#include <QPointer>
#include <QVariantMap>
#include <memory>

class DesktopBus;

class LauncherProgress {
public:
    // bus: the session bus.
    explicit LauncherProgress(DesktopBus* bus);
    explicit LauncherProgress(const QDBusConnection& bus);
    // Takes the bar off the icon if the program ends in the middle of a run.
    ~LauncherProgress();
    LauncherProgress(const LauncherProgress&) = delete;
    LauncherProgress& operator=(const LauncherProgress&) = delete;

    // progress: 0..1 of the whole batch; count: the number shown on the icon, hidden when not above 0.
    // A change too small to see on an icon is not sent.
    void update(double progress, qint64 count);
    // Takes the bar and the count off the icon.
    void clear();

private:
    void send(const QVariantMap& properties);

    std::unique_ptr<DesktopBus> m_ownBus;
    QPointer<DesktopBus> m_bus;
    bool m_shown = false;
    int m_permille = -1;
    qint64 m_count = -1;
};
