// Shows a notification on the desktop, e.g. when a batch has ended. A desktop without a notification
// service or bus (or with one that does not answer) shows nothing, and nothing waits or complains.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <utility>

class DesktopBus;

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // bus: where the notification service lives (the session bus).
    explicit DesktopNotifier(DesktopBus* bus, QObject* parent = nullptr);
    explicit DesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    // The body is plain text; characters that the service would read as markup are escaped for it.
    void notify(const QString& summary, const QString& body);

private:
    enum class Markup { Unknown, Asking, Read, Shown };

    void askCapabilities();
    void send(const QDBusConnection& bus, const QString& summary, const QString& body) const;

    QPointer<DesktopBus> m_bus;
    Markup m_markup = Markup::Unknown;
    // Notices that wait for the service to say whether it reads markup.
    QList<std::pair<QString, QString>> m_waiting;
};
