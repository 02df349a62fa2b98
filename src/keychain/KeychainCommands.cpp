#include "KeychainCommands.h"

#include "KeychainJob.h"
#include "KeyringLock.h"
#include "src/host_command/HostCommandError.h"

#include <QStringDecoder>

namespace velmora {

namespace {

void rejectEmptyKey(const QString& key)
{
    if (key.isEmpty())
        throw HostCommandError(QStringLiteral("keychain: the key must not be empty"));
}

// Strict: a lenient decoder would hand back U+FFFD in place of bytes we never stored.
QString decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw HostCommandError(QStringLiteral("keychain: the stored data is not valid UTF-8 text"));
    return text;
}

// A locked keyring hides its items; reading that as "missing" would silently sign the user out.
QCoro::Task<void> rejectIfLocked()
{
    const bool locked = co_await defaultCollectionIsLocked();
    if (locked)
        throw HostCommandError(
            QStringLiteral("keychain: access to the keychain was denied: the keyring is locked"));
}

} // namespace

KeychainCommands::KeychainCommands(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCommands::get(QString key)
{
    rejectEmptyKey(key);
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    co_await runKeychainJob(*job, key);
    if (job->error() == QKeychain::EntryNotFound) {
        co_await rejectIfLocked();
        co_return std::nullopt;
    }
    throwOnKeychainError(*job);
    co_return decodeUtf8(job->binaryData());
}

QCoro::Task<void> KeychainCommands::set(QString key, QString value)
{
    rejectEmptyKey(key);
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    // Stored as the text's UTF-8 bytes, readable as they are. The keyring takes text only up to a NUL, so a
    // value holding one goes in the wrapped binary form, which keeps every byte; reading takes either form.
    if (value.contains(QChar(u'\0')))
        job->setBinaryData(value.toUtf8());
    else
        job->setTextData(value);
    co_await runKeychainJob(*job, key);
    throwOnKeychainError(*job);
}

QCoro::Task<void> KeychainCommands::remove(QString key)
{
    rejectEmptyKey(key);
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    co_await runKeychainJob(*job, key);
    // Deleting from a locked keyring finds nothing and still reports success.
    if (job->error() == QKeychain::EntryNotFound || job->error() == QKeychain::NoError) {
        co_await rejectIfLocked();
        co_return;
    }
    throwOnKeychainError(*job);
}

} // namespace velmora
