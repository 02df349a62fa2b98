#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace velmora::testing {

// A Secret Service of its own on a private bus: a dbus-daemon that activates nothing (so no password prompt
// can ever appear) and a gnome-keyring-daemon whose login collection is created with a known password.
// With Keyring::Absent the bus has no Secret Service at all.
// Lets a test put the keyring into states that would disturb other tests sharing the session's keyring.
class PrivateSecretService {
public:
    enum class Keyring { Running, Absent };
    explicit PrivateSecretService(Keyring keyring = Keyring::Running);
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    // Empty when start-up failed; failure() says why.
    QString busAddress() const { return m_busAddress; }
    QString failure() const { return m_failure; }

    // Locks the login collection; returns false (and sets failure()) when the service refused.
    bool lockLoginCollection();

private:
    bool startBus();
    bool startKeyring();

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_busAddress;
    QString m_failure;
};

} // namespace velmora::testing
