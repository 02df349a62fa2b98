#pragma once

#include "src/host/HostCommands.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace velmora::testing {

// An in-memory keychain plus the two sign-in commands. Every call yields to the event loop first, as the
// real commands do (they answer from worker threads), so callers never see a synchronous answer.
class FakeHost : public QObject, public HostCommands {
    Q_OBJECT
public:
    QMap<QString, QString> items;
    QStringList calls;                // "get K", "set K", "delete K", "await_auth_code", "open_url"
    std::optional<QString> rejection; // every keychain command rejects with this text when set
    QString authCode = QStringLiteral("code-from-browser");
    std::optional<QString> authCodeRejection;
    std::optional<QString> openUrlRejection;
    QStringList openedUrls;

    QCoro::Task<void> set_tray_title(std::optional<QString>) override { co_return; }
    QCoro::Task<void> set_tray_signed_in(bool) override { co_return; }

    QCoro::Task<std::optional<QString>> keychain_get(QString key) override
    {
        co_await yield();
        calls << QStringLiteral("get ") + key;
        throwIfRejecting();
        if (!items.contains(key))
            co_return std::nullopt;
        co_return items.value(key);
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
        co_await qCoro(this, &FakeHost::browserOpened);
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
        emit browserOpened();
    }

    Subscription listen(QString, std::function<void(const QJsonValue&)>) override { return {}; }

signals:
    void browserOpened();

private:
    static QCoro::Task<void> yield() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }
    void throwIfRejecting() const
    {
        if (rejection)
            throw HostCommandError(*rejection);
    }
};

} // namespace velmora::testing
