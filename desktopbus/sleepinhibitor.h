// Keeps the computer from sleeping while the program converts: an inhibitor of the login manager on the
// system bus, else one of the desktop portal. Every call is asynchronous and limited in time, a missing
// service or bus (or one that does not answer) is no error, and the inhibitor goes with the process
// however it ends.
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>
#include <QString>

class DesktopBus;

class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    // loginBus: where the login manager lives (the system bus); portalBus: where the desktop portal lives
    // (the session bus). why: the reason the desktop shows for the block.
    SleepInhibitor(DesktopBus* loginBus, DesktopBus* portalBus, const QString& why,
                   QObject* parent = nullptr);
    SleepInhibitor(const QDBusConnection& loginBus, const QDBusConnection& portalBus, const QString& why,
                   QObject* parent = nullptr);
    ~SleepInhibitor() override;

    // True while a run converts; false when it ends, pauses or stops. The inhibitor follows when the
    // services answer.
    void setWanted(bool wanted);
    bool isWanted() const { return m_wanted; }
    bool isHeld() const;

signals:
    void heldChanged(bool held);

private:
    void askLogin();
    void askLoginOn(const QDBusConnection& bus);
    void askPortal();
    void askPortalOn(const QDBusConnection& bus);
    void askingFailed();
    void take(const QDBusUnixFileDescriptor& loginFd, const QString& portalRequest);
    void release();

    QPointer<DesktopBus> m_loginBus;
    QPointer<DesktopBus> m_portalBus;
    // The portal's bus once it is known, for closing its request.
    QDBusConnection m_portal{QString()};
    QString m_why;
    bool m_wanted = false;
    bool m_asking = false;
    // The login manager's inhibitor lasts while this descriptor is open.
    QDBusUnixFileDescriptor m_loginFd;
    // The portal's inhibitor lasts until this request object is closed.
    QString m_portalRequest;
};
