#pragma once

#include "ui/backend/Records.h"
#include "ui/core/Store.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

class HostCommands;
class Queries;
class SessionManager;

struct AuthState {
    bool isAuthenticated = false;
    std::optional<User> user; // from the User row: id, email, name
    bool isLoading = false;
    std::optional<QString> error;
    bool operator==(const AuthState&) const = default;
};

// Who is signed in: a session at the auth service and a row in the User table. Runs the sign-in from the
// button press to the signed-in user, the sign-out and the start-up check.
class AuthStateStore : public Store<AuthState> {
public:
    inline static const QString kRedirectUrl = QStringLiteral("http://localhost:14180/auth/callback");
    inline static const QString kCouldNotStart = QStringLiteral("Could not start sign-in");
    inline static const QString kNoAccess =
        QStringLiteral("This account has no access to Velmora. Ask an admin to add you.");
    inline static const QString kLostAccess = QStringLiteral("This account no longer has access to Velmora.");
    // The sign-in worked but the User table could not be reached, so access is still unknown.
    inline static const QString kBackendUnreachable =
        QStringLiteral("Could not reach Velmora. Check your connection and try again.");

    AuthStateStore(SessionManager& sessions, Queries& queries, HostCommands& host);

    // Never fails: a failure ends up in `error`.
    QCoro::Task<void> login();
    // Gives up a sign-in that waits for the browser: the listener stops, the attempt ends without a
    // message, and a new one can start at once. Does nothing at any other time. Never fails.
    QCoro::Task<void> cancelLogin();
    // Throws only when the keychain refuses.
    QCoro::Task<void> logout();
    // Never fails.
    QCoro::Task<void> checkAuth();

private:
    struct Lookup {
        std::optional<User> user;
        bool backendUnreachable = false;
    };
    QCoro::Task<Lookup> lookUpSignedInUser();
    QCoro::Task<QString> codeFromBrowser(const QString& authorizeUrl);
    void fail(const QString& message);

    SessionManager& m_sessions;
    Queries& m_queries;
    HostCommands& m_host;
    Subscription m_sessionEvents;
    quint64 m_attempts = 0;
    // The attempt that waits for the browser now, and the one the user cancelled (0: none).
    quint64 m_waitingAttempt = 0;
    quint64 m_cancelledAttempt = 0;
};

} // namespace velmora
