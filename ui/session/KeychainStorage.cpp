/*
 * Forwards each storage call to the matching host keychain command, moving the key and value in
 * and passing back the host's result or failure unchanged.
 */
#include "KeychainStorage.h"

#include "src/host_command/HostCommands.h"

namespace velmora {

QCoro::Task<std::optional<QString>> KeychainStorage::getItem(QString key)
{
    co_return co_await m_host.keychain_get(std::move(key));
}

QCoro::Task<void> KeychainStorage::setItem(QString key, QString value)
{
    co_await m_host.keychain_set(std::move(key), std::move(value));
}

QCoro::Task<void> KeychainStorage::removeItem(QString key)
{
    co_await m_host.keychain_delete(std::move(key));
}

} // namespace velmora
