/*
 * Implements the host command interface for the tray tests. The two tray commands append a Call to
 * calls and then, when refuseTrayCommands is set, throw HostCommandError, so a refused command is
 * still recorded. The keychain, URL and cancel commands do nothing, and await_auth_code always
 * fails. listen stores each callback in a map under a new id and returns a Subscription that
 * erases that id. emitEvent calls every listener registered for the event name, passing a null
 * JSON value.
 */
#pragma once

#include "src/host_command/HostCommands.h"

#include <QList>
#include <QVariant>

#include <map>

namespace velmora::testing {

// A host that records the tray commands the UI sends and can deliver host events; it can be told to
// refuse the tray commands.
class RecordingHost final : public HostCommands {
public:
    // Equality is defaulted so that tests can compare whole lists of calls. running defaults to a
    // null QVariant, so the two-field call recorded by set_tray_signed_in leaves it null.
    struct Call {
        QString command;
        QVariant argument;  // title (null for none) or signedIn
        QVariant running{}; // what the timer runs on, with a title (null for none)
        bool operator==(const Call&) const = default;
    };
    // Holds the calls in the order they were made, refused ones included.
    QList<Call> calls;
    bool refuseTrayCommands = false;

    QCoro::Task<void> set_tray_title(std::optional<QString> title, std::optional<QString> running) override
    {
        // The call is recorded before the refusal check, so a refused title still shows up in
        // calls.
        calls.append({QStringLiteral("set_tray_title"), title ? QVariant(*title) : QVariant(),
                      running ? QVariant(*running) : QVariant()});
        if (refuseTrayCommands)
            throw HostCommandError(QStringLiteral("the tray is not available"));
        co_return;
    }
    QCoro::Task<void> set_tray_signed_in(bool signedIn) override
    {
        calls.append({QStringLiteral("set_tray_signed_in"), signedIn});
        if (refuseTrayCommands)
            throw HostCommandError(QStringLiteral("the tray is not available"));
        co_return;
    }
    QCoro::Task<std::optional<QString>> keychain_get(QString) override { co_return std::nullopt; }
    QCoro::Task<void> keychain_set(QString, QString) override { co_return; }
    QCoro::Task<void> keychain_delete(QString) override { co_return; }
    QCoro::Task<QString> await_auth_code() override
    {
        // The co_return below is never reached; it only keeps this body a coroutine.
        throw HostCommandError(QStringLiteral("no sign-in in these tests"));
        co_return QString();
    }
    QCoro::Task<void> cancel_auth_code() override { co_return; }
    QCoro::Task<void> open_url(QString) override { co_return; }

    Subscription listen(QString event, std::function<void(const QJsonValue&)> callback) override
    {
        // Ids only grow, so each Subscription erases just its own entry, even when the same event
        // is listened to twice.
        const int id = m_nextId++;
        m_listeners[id] = {event, std::move(callback)};
        // The subscription captures this, so the host must outlive every Subscription it hands
        // out.
        return Subscription([this, id] { m_listeners.erase(id); });
    }
    void emitEvent(const QString& event)
    {
        // Iterates over a copy so that a listener which drops its subscription during the call
        // does not disturb the loop.
        const auto listeners = m_listeners;
        for (const auto& [id, listener] : listeners)
            if (listener.first == event)
                listener.second(QJsonValue());
    }
    // Tests use this count to check that subscriptions are released.
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

private:
    // The map is ordered by id, so listeners fire in the order they were registered.
    std::map<int, std::pair<QString, std::function<void(const QJsonValue&)>>> m_listeners;
    int m_nextId = 0;
};

} // namespace velmora::testing
