#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace velmora::testing {

// The auth state as the views read it (the session layer's facade has the same names); it records the
// actions the views call and lets the test set the state.
class AuthStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated MEMBER isAuthenticated NOTIFY changed)
    Q_PROPERTY(QVariantMap user MEMBER user NOTIFY changed)
    Q_PROPERTY(bool isLoading MEMBER isLoading NOTIFY changed)
    Q_PROPERTY(QString error MEMBER error NOTIFY changed)
public:
    bool isAuthenticated = false;
    QVariantMap user;
    bool isLoading = false;
    QString error;
    QStringList calls;

    void set(bool authenticated, QVariantMap signedInUser, bool loading, QString message)
    {
        isAuthenticated = authenticated;
        user = std::move(signedInUser);
        isLoading = loading;
        error = std::move(message);
        emit changed();
    }

    Q_INVOKABLE void login() { calls << QStringLiteral("login"); }
    Q_INVOKABLE void cancelLogin() { calls << QStringLiteral("cancelLogin"); }
    Q_INVOKABLE void logout() { calls << QStringLiteral("logout"); }
    Q_INVOKABLE void checkAuth() { calls << QStringLiteral("checkAuth"); }

signals:
    void changed();
};

} // namespace velmora::testing
