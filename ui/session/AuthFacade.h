#pragma once

#include "ui/core/UserGadget.h"

#include <QObject>
#include <QString>

namespace velmora {

// The auth state as the views read and drive it. The session layer implements it over its store; view
// tests drive the views through a recording stand-in, as the real one needs the identity provider.
class AuthFacade : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(velmora::UserGadget user READ user NOTIFY userChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    using QObject::QObject;

    virtual bool isAuthenticated() const = 0;
    // All empty when nobody is signed in.
    virtual UserGadget user() const = 0;
    virtual bool isLoading() const = 0;
    // Empty when there is none.
    virtual QString error() const = 0;

    // Fire-and-forget: what they pass on is dropped.
    Q_INVOKABLE virtual void login() = 0;
    Q_INVOKABLE virtual void cancelLogin() = 0;
    Q_INVOKABLE virtual void logout() = 0;
    Q_INVOKABLE virtual void checkAuth() = 0;

signals:
    void isAuthenticatedChanged();
    void userChanged();
    void isLoadingChanged();
    void errorChanged();
    void checkAuthFinished();
};

} // namespace velmora
