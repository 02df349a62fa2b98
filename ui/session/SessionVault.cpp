/*
 * Keeps one session's keychain items: the session record K, the per-flow and latest sign-in
 * verifiers, the list of flow ids and the legacy user item. Writes of K are guarded by a removal
 * counter: removeAll raises m_removals before its first delete, and save compares its ticket with
 * the counter both before and after writing. Each item is read back as JSON, so an absent or
 * unparsable item reads as nullopt.
 */
#include "SessionVault.h"

#include "KeychainStorage.h"
#include "Pkce.h"

namespace velmora {

SessionVault::SessionVault(KeychainStorage& storage, const QUrl& projectUrl)
    : m_storage(storage), m_key(keyFor(projectUrl))
{
}

QString SessionVault::keyFor(const QUrl& projectUrl)
{
    // Text before the first dot of the host, or the whole host when it has none; for example
    // "abc.example.com" gives "sb-abc-auth-token".
    const QString reference = projectUrl.host().section(QLatin1Char('.'), 0, 0);
    return QStringLiteral("sb-") + reference + QStringLiteral("-auth-token");
}

QCoro::Task<std::optional<Json>> SessionVault::readRecord()
{
    co_return co_await readJson(m_key);
}

QCoro::Task<bool> SessionVault::save(Session session, WriteTicket ticket)
{
    // A ticket older than the latest removal means the write builds on reads of a removed session,
    // so it is dropped before the keychain is touched.
    if (ticket.removals != m_removals)
        co_return false;
    co_await m_storage.setItem(m_key, session.text());
    // A removeAll that began while setItem was awaited has raised the counter in the meantime.
    if (ticket.removals == m_removals)
        co_return true;
    // The removal's own delete may have come before this write.
    co_await m_storage.removeItem(m_key);
    co_return false;
}

QCoro::Task<void> SessionVault::removeAll()
{
    // Raised before any await, so a save already in flight sees the removal from this moment.
    ++m_removals;
    co_await m_storage.removeItem(m_key);
    // The flow list is read before flowsKey is deleted, because only the list names the per-flow
    // items.
    const QStringList flows = co_await readFlowList();
    for (const QString& flowId : flows)
        co_await m_storage.removeItem(flowKey(flowId));
    co_await m_storage.removeItem(flowsKey());
    co_await m_storage.removeItem(codeVerifierKey());
    co_await m_storage.removeItem(userKey());
}

QCoro::Task<std::optional<Json>> SessionVault::readStoredUser()
{
    const std::optional<Json> stored = co_await readJson(userKey());
    if (stored && stored->is_object() && stored->contains("user") && (*stored)["user"].is_object())
        co_return (*stored)["user"];
    co_return std::nullopt;
}

QCoro::Task<void> SessionVault::removeStoredUser()
{
    co_await m_storage.removeItem(userKey());
}

QCoro::Task<QString> SessionVault::readCodeVerifier()
{
    const std::optional<Json> stored = co_await readJson(codeVerifierKey());
    if (!stored || !stored->is_string())
        co_return QString();
    // What follows a "/" would be a redirect type, which this program never sets.
    co_return QString::fromStdString(stored->get<std::string>()).section(QLatin1Char('/'), 0, 0);
}

QCoro::Task<void> SessionVault::removeCodeVerifier()
{
    co_await m_storage.removeItem(codeVerifierKey());
}

QCoro::Task<void> SessionVault::rememberSignInStart(QString flowId, QString verifier, int kept)
{
    // Stored as a JSON string, so readJson parses it back and readCodeVerifier accepts it.
    const QString storedVerifier = compactJson(jsonString(verifier));
    co_await m_storage.setItem(flowKey(flowId), storedVerifier);

    QStringList flows = co_await readFlowList();
    // Removing the id and appending it again moves a repeated flow to the end, so the list runs
    // from oldest to newest.
    flows.removeAll(flowId);
    flows.append(flowId);
    // Trims from the oldest end: with kept 3, [a,b,c] plus d becomes [a,b,c,d], a's item is
    // deleted and [b,c,d] is written.
    while (flows.size() > kept)
        co_await m_storage.removeItem(flowKey(flows.takeFirst()));
    Json list = Json::array();
    for (const QString& id : std::as_const(flows))
        list.push_back(id.toStdString());
    co_await m_storage.setItem(flowsKey(), compactJson(list));
    co_await m_storage.setItem(codeVerifierKey(), storedVerifier);
}

QCoro::Task<std::optional<Json>> SessionVault::readJson(QString key)
{
    co_return parseJson(co_await m_storage.getItem(std::move(key)));
}

QCoro::Task<QStringList> SessionVault::readFlowList()
{
    const std::optional<Json> stored = co_await readJson(flowsKey());
    QStringList flows;
    if (!stored || !stored->is_array())
        co_return flows;
    for (const Json& item : *stored) {
        if (!item.is_string())
            continue;
        const QString id = QString::fromStdString(item.get<std::string>());
        // Entries that are not strings or fail isValidFlowId are left out of the list.
        if (isValidFlowId(id))
            flows.append(id);
    }
    co_return flows;
}

} // namespace velmora
