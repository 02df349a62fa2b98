#pragma once

#include "AuthApi.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace velmora {

class SessionVault;

struct SignInStart {
    QString provider;
    QString url;
    QString flowId;
};

// The two halves of the PKCE sign-in: preparing the browser's address with a fresh verifier kept in the
// keychain, and exchanging the code the browser brings back (with that verifier) for a session. Saving the
// session is the session manager's.
class PkceSignIn {
public:
    static constexpr int kPendingFlowsKept = 5;

    PkceSignIn(AuthApi& api, SessionVault& vault) : m_api(api), m_vault(vault) {}

    QCoro::Task<SignInStart> start(QString provider, QString redirectTo);
    // The session and its user, or the error; the verifier is used up whatever the outcome.
    QCoro::Task<TokenResult> exchange(QString authCode);

private:
    AuthApi& m_api;
    SessionVault& m_vault;
};

} // namespace velmora
