#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

class HostCommands;

// The session manager's storage: opaque texts under caller-chosen keys, kept in the keychain by the host.
// Adds nothing of its own; a rejected host command propagates as HostCommandError.
class KeychainStorage {
public:
    explicit KeychainStorage(HostCommands& host) : m_host(host) {}

    QCoro::Task<std::optional<QString>> getItem(QString key);
    QCoro::Task<void> setItem(QString key, QString value);
    QCoro::Task<void> removeItem(QString key);

private:
    HostCommands& m_host;
};

} // namespace velmora
