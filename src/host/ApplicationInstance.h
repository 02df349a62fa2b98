#pragma once

#include "StartOptions.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace velmora {

// One Velmora per user session. The first start takes the application's identifier as a well-known name on
// the session bus and answers the freedesktop Application interface at the identifier's path; a later start
// finds that name taken and hands its request over instead of starting a second tray icon.
class ApplicationInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        // This process is the session's Velmora.
        Taken,
        // Another process holds the name.
        HeldElsewhere,
        // No session bus, or it refused: running once cannot be ensured.
        Unavailable,
    };

    ApplicationInstance(QDBusConnection bus, QString applicationId);
    ~ApplicationInstance() override;

    // Publishes the interface, then asks for the name (never queued, never taken over), so that the first
    // request after the name is ours already finds an answer.
    Claim claim();
    // Why the last claim was Unavailable.
    const QString& failure() const { return m_failure; }

    // Gives a later start's request to the process that holds the name. Empty when it took it, else why not.
    QString handOver(StartRequest request);

    static QString objectPath(const QString& applicationId);

signals:
    // A later start without arguments.
    void activateRequested();
    // A later start with --toggle ("toggle") or --quit ("quit").
    void actionRequested(const QString& action);

private:
    QDBusConnection m_bus;
    QString m_applicationId;
    QString m_failure;
    bool m_registered = false;
    bool m_nameTaken = false;
};

} // namespace velmora
