#pragma once

#include "src/host_command/HostCommands.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace velmora::testing {

// The host as the UI layer's tests play it: an in-memory keychain, the two sign-in commands and a browser
// that comes back at once, the tray commands recorded (and refused when told), and host events the test
// delivers. Keychain and browser calls yield to the event loop first, as the real commands do (they answer
// from worker threads), so callers never see a synchronous answer; tray commands are recorded at once.
class FakeHost : public QObject, public HostCommands {
    Q_OBJECT
public:
    struct TrayCall {
        QString command;
        QVariant argument;  // title (null for none) or signedIn
        QVariant running{}; // what the timer runs on, with a title (null for none)
        bool operator==(const TrayCall&) const = default;
    };
    QList<TrayCall> trayCalls;
    bool refuseTrayCommands = false;

    QMap<QString, QString> items;
    QStringList calls; // "get K", "set K", "delete K", "await_auth_code", "open_url", "cancel_auth_code"
    std::optional<QString> rejection; // every keychain command rejects with this text when set
    QString authCode = QStringLiteral("code-from-browser");
    std::optional<QString> authCodeRejection;
    std::optional<QString> openUrlRejection;
    // False: the browser never comes back, and the sign-in waits until it is cancelled.
    bool browserReturns = true;
    QStringList openedUrls;
    // Holds the first keychain read (e.g. "get K") for which this says yes: the item is read at once but the
    // answer comes only at release(), as a worker thread's answer can arrive after others changed the item.
    std::function<bool(const QString& call)> pauseWhen;

    bool paused() const { return static_cast<bool>(m_paused); }
    void release()
    {
        if (const std::coroutine_handle<> waiting = std::exchange(m_paused, {}))
            waiting.resume();
    }

    // As the real listener does when the host goes away: a sign-in still waiting for the browser ends
    // (rather than staying parked for good).
    ~FakeHost() override
    {
        m_closing = true;
        resumeWaitingForBrowser();
    }

    QCoro::Task<void> set_tray_title(std::optional<QString> title, std::optional<QString> running) override
    {
        trayCalls.append({QStringLiteral("set_tray_title"), title ? QVariant(*title) : QVariant(),
                          running ? QVariant(*running) : QVariant()});
        if (refuseTrayCommands)
            throw HostCommandError(QStringLiteral("the tray is not available"));
        co_return;
    }
    QCoro::Task<void> set_tray_signed_in(bool signedIn) override
    {
        trayCalls.append({QStringLiteral("set_tray_signed_in"), signedIn});
        if (refuseTrayCommands)
            throw HostCommandError(QStringLiteral("the tray is not available"));
        co_return;
    }

    QCoro::Task<std::optional<QString>> keychain_get(QString key) override
    {
        co_await yield();
        const QString call = QStringLiteral("get ") + key;
        calls << call;
        throwIfRejecting();
        const std::optional<QString> value =
            items.contains(key) ? std::optional<QString>(items.value(key)) : std::nullopt;
        if (pauseWhen && pauseWhen(call)) {
            pauseWhen = nullptr;
            co_await Paused{*this};
        }
        co_return value;
    }
    QCoro::Task<void> keychain_set(QString key, QString value) override
    {
        co_await yield();
        calls << QStringLiteral("set ") + key;
        throwIfRejecting();
        items.insert(key, value);
    }
    QCoro::Task<void> keychain_delete(QString key) override
    {
        co_await yield();
        calls << QStringLiteral("delete ") + key;
        throwIfRejecting();
        items.remove(key);
    }

    // Resolves once the browser has been sent to the authorize address, as the loopback listener would.
    QCoro::Task<QString> await_auth_code() override
    {
        calls << QStringLiteral("await_auth_code");
        co_await BrowserOpened{*this};
        if (m_closing || m_cancelling)
            throw HostCommandError(QStringLiteral("sign-in was cancelled"));
        if (authCodeRejection)
            throw HostCommandError(*authCodeRejection);
        co_return authCode;
    }
    QCoro::Task<void> open_url(QString url) override
    {
        co_await yield();
        calls << QStringLiteral("open_url");
        if (openUrlRejection)
            throw HostCommandError(*openUrlRejection);
        openedUrls << url;
        // Answers from the event loop, as the listener's worker thread does.
        if (browserReturns)
            QTimer::singleShot(0, this, [this] { resumeWaitingForBrowser(); });
    }
    QCoro::Task<void> cancel_auth_code() override
    {
        calls << QStringLiteral("cancel_auth_code");
        m_cancelling = true;
        resumeWaitingForBrowser();
        m_cancelling = false;
        co_return;
    }

    Subscription listen(QString event, std::function<void(const QJsonValue&)> callback) override
    {
        const int id = m_nextListenerId++;
        (*m_listeners)[id] = {event, std::move(callback)};
        // A listener may stop listening after the host has gone.
        return Subscription([weak = std::weak_ptr<Listeners>(m_listeners), id] {
            if (const auto listeners = weak.lock())
                listeners->erase(id);
        });
    }
    void emitEvent(const QString& event)
    {
        const Listeners listeners = *m_listeners;
        for (const auto& [id, listener] : listeners)
            if (listener.first == event)
                listener.second(QJsonValue());
    }
    int listenerCount() const { return static_cast<int>(m_listeners->size()); }

private:
    struct BrowserOpened {
        FakeHost& host;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { host.m_waitingForBrowser.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    struct Paused {
        FakeHost& host;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { host.m_paused = waiting; }
        void await_resume() const noexcept {}
    };
    void resumeWaitingForBrowser()
    {
        for (const std::coroutine_handle<> waiting : std::exchange(m_waitingForBrowser, {}))
            waiting.resume();
    }

    std::vector<std::coroutine_handle<>> m_waitingForBrowser;
    std::coroutine_handle<> m_paused;
    bool m_closing = false;
    bool m_cancelling = false;
    using Listeners = std::map<int, std::pair<QString, std::function<void(const QJsonValue&)>>>;
    std::shared_ptr<Listeners> m_listeners = std::make_shared<Listeners>();
    int m_nextListenerId = 0;

    static QCoro::Task<void> yield() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }
    void throwIfRejecting() const
    {
        if (rejection)
            throw HostCommandError(*rejection);
    }
};

} // namespace velmora::testing
