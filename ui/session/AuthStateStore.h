#pragma once

#include "src/host_command/SignInRedirect.h"
#include "ui/core/Records.h"
#include "ui/foundation/Store.h"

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
    inline static const QString kRedirectUrl = signInRedirectUrl();
    inline static const QString kCouldNotStart = QStringLiteral("Could not start sign-in");
    inline static const QString kNoAccess =
        QStringLiteral("This account has no access to Velmora. Ask an admin to add you.");
    inline static const QString kLostAccess = QStringLiteral("This account no longer has access to Velmora.");
    // A session is kept but Velmora could not tell whether it still grants access; it checks again later.
    inline static const QString kCouldNotCheck =
        QStringLiteral("Could not reach Velmora to check your access. It tries again when you open it or the "
                       "connection is back.");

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
    // Checks again, quietly, when a kept session's access could not be checked last time (the backend did not
    // answer); does nothing otherwise, or while a sign-in or another check runs. Never fails.
    QCoro::Task<void> recheck();

private:
    struct Lookup {
        std::optional<User> user;
        bool couldNotCheck = false;
    };
    QCoro::Task<Lookup> lookUpSignedInUser();
    QCoro::Task<void> runCheck();
    QCoro::Task<QString> codeFromBrowser(const QString& authorizeUrl);
    void fail(const QString& message);

    SessionManager& m_sessions;
    Queries& m_queries;
    HostCommands& m_host;
    Subscription m_sessionEvents;
    // A session is kept whose access the last check or sign-in could not establish.
    bool m_accessUnchecked = false;
    bool m_checking = false;
    quint64 m_attempts = 0;
    // The attempt that waits for the browser now, and the one the user cancelled (0: none).
    quint64 m_waitingAttempt = 0;
    quint64 m_cancelledAttempt = 0;
};

} // namespace velmora
