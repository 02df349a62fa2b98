#pragma once

#include "Session.h"
#include "SessionJson.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

class KeychainStorage;

// The keychain items of one session: the session item K, the sign-in verifier items and the legacy user
// item. It is the only way to write K: every write carries a ticket taken before the reads it builds on,
// and is dropped when the session was removed since, so that no late writer brings a removed session back.
// Keychain failures propagate as exceptions.
class SessionVault {
public:
    // Which removals a writer has seen; take it before reading what the write builds on.
    struct WriteTicket {
        quint64 removals = 0;
    };

    SessionVault(KeychainStorage& storage, const QUrl& projectUrl);

    // "sb-" + the first label of the project URL's host + "-auth-token".
    static QString keyFor(const QUrl& projectUrl);
    const QString& key() const { return m_key; }

    WriteTicket ticket() const { return {m_removals}; }

    // K as JSON; nullopt when absent or not JSON.
    QCoro::Task<std::optional<Json>> readRecord();
    // Writes K unless a removal ran since the ticket was taken, or runs while writing (then K is deleted
    // again). True when the session is stored.
    QCoro::Task<bool> save(Session session, WriteTicket ticket);
    // Deletes K and every sign-in item. Counts as a removal from its first moment.
    QCoro::Task<void> removeAll();

    // The `user` of the K-user item, when it holds an object there.
    QCoro::Task<std::optional<Json>> readStoredUser();
    QCoro::Task<void> removeStoredUser();

    // The verifier of the latest sign-in start, without a redirect type; empty when none is stored.
    QCoro::Task<QString> readCodeVerifier();
    QCoro::Task<void> removeCodeVerifier();
    // Keeps the verifier of a sign-in start under its flow and as the latest; at most `kept` flows stay.
    QCoro::Task<void> rememberSignInStart(QString flowId, QString verifier, int kept);

private:
    QString codeVerifierKey() const { return m_key + QStringLiteral("-code-verifier"); }
    QString flowsKey() const { return m_key + QStringLiteral("-flows-code-verifier"); }
    QString userKey() const { return m_key + QStringLiteral("-user"); }
    QString flowKey(const QString& flowId) const
    {
        return m_key + QStringLiteral("-flow-") + flowId + QStringLiteral("-code-verifier");
    }
    QCoro::Task<std::optional<Json>> readJson(QString key);
    QCoro::Task<QStringList> readFlowList();

    KeychainStorage& m_storage;
    const QString m_key;
    quint64 m_removals = 0;
};

} // namespace velmora
