#include "KeychainJob.h"

#include "src/host_command/HostCommandError.h"

#include <QCoro/QCoroSignal>

namespace velmora {

QCoro::Task<void> runKeychainJob(QKeychain::Job& job, QString key)
{
    job.setAutoDelete(false);
    // A plaintext file beside the keyring is no place for a session.
    job.setInsecureFallback(false);
    job.setKey(key);
    // Started from the event loop, after the await below is connected: a job that finished at once could
    // otherwise signal before anyone listens.
    QMetaObject::invokeMethod(
        &job, [&job] { job.start(); }, Qt::QueuedConnection);
    co_await qCoro(&job, &QKeychain::Job::finished);
}

void throwOnKeychainError(const QKeychain::Job& job)
{
    const QKeychain::Error error = job.error();
    if (error == QKeychain::NoError)
        return;
    QString reason;
    switch (error) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        reason = QStringLiteral("access to the keychain was denied (is the keyring locked?)");
        break;
    case QKeychain::NoBackendAvailable:
        reason = QStringLiteral("no keychain service is available (is a Secret Service running?)");
        break;
    case QKeychain::EntryNotFound:
        reason = QStringLiteral("no such item");
        break;
    case QKeychain::CouldNotDeleteEntry:
        reason = QStringLiteral("the item could not be deleted");
        break;
    case QKeychain::NotImplemented:
        reason = QStringLiteral("the operation is not supported by this keychain");
        break;
    case QKeychain::OtherError:
    case QKeychain::NoError:
        reason = QStringLiteral("the keychain operation failed");
        break;
    }
    const QString detail = job.errorString();
    throw HostCommandError(detail.isEmpty() ? QStringLiteral("keychain: %1").arg(reason)
                                            : QStringLiteral("keychain: %1: %2").arg(reason, detail));
}

} // namespace velmora
