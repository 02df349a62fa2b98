#pragma once

#include <QString>

namespace velmora {

// Where the browser comes back after sign-in: the sign-in listener takes this port on the loopback address,
// and the sign-in asks the auth service to redirect to this address.
inline constexpr quint16 kSignInCallbackPort = 14180;

inline QString signInRedirectUrl()
{
    return QStringLiteral("http://localhost:%1/auth/callback").arg(kSignInCallbackPort);
}

} // namespace velmora
