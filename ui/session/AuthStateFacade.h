#pragma once

#include "AuthFacade.h"
#include "ui/foundation/Subscription.h"

#include <QCoro/QCoroTask>

namespace velmora {

class AuthStateStore;

// The auth state store as QML sees it. Actions are fire-and-forget; what they pass on is dropped here.
class AuthStateFacade : public AuthFacade {
    Q_OBJECT
public:
    explicit AuthStateFacade(AuthStateStore& store, QObject* parent = nullptr);

    bool isAuthenticated() const override;
    UserGadget user() const override;
    bool isLoading() const override;
    QString error() const override;

    void login() override;
    void cancelLogin() override;
    void logout() override;
    void checkAuth() override;

private:
    QCoro::Task<void> runLogout();
    QCoro::Task<void> runCheckAuth();

    AuthStateStore& m_store;
    Subscription m_subscription;
};

} // namespace velmora
