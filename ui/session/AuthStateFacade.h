#pragma once

#include "ui/foundation/Subscription.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

namespace velmora {

class AuthStateStore;

// The auth state store as QML sees it. Actions are fire-and-forget; what they pass on is dropped here.
class AuthStateFacade : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(QVariantMap user READ user NOTIFY userChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    explicit AuthStateFacade(AuthStateStore& store, QObject* parent = nullptr);

    bool isAuthenticated() const;
    // {id, email, name}; empty when nobody is signed in.
    QVariantMap user() const;
    bool isLoading() const;
    // Empty when there is none.
    QString error() const;

    Q_INVOKABLE void login();
    Q_INVOKABLE void cancelLogin();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void checkAuth();

signals:
    void isAuthenticatedChanged();
    void userChanged();
    void isLoadingChanged();
    void errorChanged();
    void checkAuthFinished();

private:
    QCoro::Task<void> runLogout();
    QCoro::Task<void> runCheckAuth();

    AuthStateStore& m_store;
    Subscription m_subscription;
};

} // namespace velmora
