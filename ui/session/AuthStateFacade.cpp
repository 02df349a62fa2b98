/*
 * Adapts the auth store to AuthFacade. Getters read the store's current state, one subscription
 * turns each changed field into its change signal, and the invokables start store coroutines
 * without awaiting them.
 */
#include "AuthStateFacade.h"

#include "AuthStateStore.h"
#include "src/host_command/HostCommandError.h"

#include "SessionLog.h"
#include <QPointer>

namespace velmora {

AuthStateFacade::AuthStateFacade(AuthStateStore& store, QObject* parent) : AuthFacade(parent), m_store(store)
{
    // The store notifies even when a patch changed nothing, so a signal is emitted only for a
    // field that differs between previous and next.
    m_subscription = m_store.subscribe([this](const AuthState& next, const AuthState& previous) {
        if (next.isAuthenticated != previous.isAuthenticated)
            emit isAuthenticatedChanged();
        if (next.user != previous.user)
            emit userChanged();
        if (next.isLoading != previous.isLoading)
            emit isLoadingChanged();
        if (next.error != previous.error)
            emit errorChanged();
    });
}

bool AuthStateFacade::isAuthenticated() const
{
    return m_store.state().isAuthenticated;
}

UserGadget AuthStateFacade::user() const
{
    return UserGadget(m_store.state().user.value_or(User{}));
}

bool AuthStateFacade::isLoading() const
{
    return m_store.state().isLoading;
}

QString AuthStateFacade::error() const
{
    return m_store.state().error.value_or(QString());
}

void AuthStateFacade::login()
{
    // The returned task is dropped at once; the coroutine goes on by itself.
    auto running = m_store.login(); // never fails
}

void AuthStateFacade::cancelLogin()
{
    auto running = m_store.cancelLogin(); // never fails
}

void AuthStateFacade::logout()
{
    auto running = runLogout();
}

void AuthStateFacade::checkAuth()
{
    auto running = runCheckAuth();
}

QCoro::Task<void> AuthStateFacade::runLogout()
{
    // Failures are logged and swallowed here, since nothing awaits this task.
    try {
        co_await m_store.logout();
    } catch (const HostCommandError& error) {
        qCWarning(lcSession).nospace() << "Signing out failed: " << error.text();
    } catch (...) {
        qCWarning(lcSession) << "Signing out failed";
    }
}

QCoro::Task<void> AuthStateFacade::runCheckAuth()
{
    // The facade may be destroyed while checkAuth is pending; the guarded pointer keeps the signal
    // from reaching a destroyed object.
    const QPointer<AuthStateFacade> self(this);
    co_await m_store.checkAuth();
    if (self)
        emit self->checkAuthFinished();
}

} // namespace velmora
