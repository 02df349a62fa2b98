#pragma once

#include <QString>

namespace velmora {

// What the session manager tells its listeners about the session.
enum class AuthEvent {
    InitialSession, // once to each new listener, with the session as loaded then
    SignedIn,       // after a code exchange, or at start-up with a stored unexpired session
    TokenRefreshed, // after a refresh whose result was saved
    SignedOut,      // after every removal of the session
};

// The event's name as the rest of the system knows it ("SIGNED_IN", ...).
inline QString authEventName(AuthEvent event)
{
    switch (event) {
    case AuthEvent::InitialSession:
        return QStringLiteral("INITIAL_SESSION");
    case AuthEvent::SignedIn:
        return QStringLiteral("SIGNED_IN");
    case AuthEvent::TokenRefreshed:
        return QStringLiteral("TOKEN_REFRESHED");
    case AuthEvent::SignedOut:
        return QStringLiteral("SIGNED_OUT");
    }
    return {};
}

} // namespace velmora
