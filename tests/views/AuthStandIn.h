#pragma once

#include "ui/session/AuthFacade.h"

#include <QStringList>

namespace velmora::testing {

// The auth state as the views read it; it records the actions the views call and lets the test set the
// state.
class AuthStandIn : public AuthFacade {
    Q_OBJECT
public:
    QStringList calls;

    void set(bool authenticated, User signedInUser, bool loading, QString message)
    {
        signedIn = authenticated;
        account = std::move(signedInUser);
        loadingNow = loading;
        failure = std::move(message);
        emit isAuthenticatedChanged();
        emit userChanged();
        emit isLoadingChanged();
        emit errorChanged();
    }

    bool isAuthenticated() const override { return signedIn; }
    UserGadget user() const override { return UserGadget(account); }
    bool isLoading() const override { return loadingNow; }
    QString error() const override { return failure; }

    void login() override { calls << QStringLiteral("login"); }
    void cancelLogin() override { calls << QStringLiteral("cancelLogin"); }
    void logout() override { calls << QStringLiteral("logout"); }
    void checkAuth() override { calls << QStringLiteral("checkAuth"); }

private:
    bool signedIn = false;
    User account;
    bool loadingNow = false;
    QString failure;
};

} // namespace velmora::testing
