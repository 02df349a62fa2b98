#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// Short texts in the user's Secret Service, one item per key under one service name. Every failure except a
// missing item throws HostCommandError with a human-readable text; values never reach a log.
class KeychainCommands {
public:
    explicit KeychainCommands(QString service = QStringLiteral("com.corvanta.velmora"));

    // Null when no item exists for the key.
    QCoro::Task<std::optional<QString>> get(QString key);
    // Creates the item or replaces its data.
    QCoro::Task<void> set(QString key, QString value);
    // Deleting a missing item succeeds.
    QCoro::Task<void> remove(QString key);

private:
    QString m_service;
};

} // namespace velmora
