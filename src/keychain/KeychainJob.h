#pragma once

#include <QString>

#include <QCoro/QCoroTask>
#include <qt6keychain/keychain.h>

namespace velmora {

// Starts the job for `key` and resumes once it has finished, without blocking the event loop. The caller owns
// the job and reads its outcome afterwards.
QCoro::Task<void> runKeychainJob(QKeychain::Job& job, QString key);

// Turns a failed job into HostCommandError; does nothing for a job that succeeded.
void throwOnKeychainError(const QKeychain::Job& job);

} // namespace velmora
