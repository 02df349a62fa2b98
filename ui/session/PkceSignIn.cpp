/*
 * Starts a sign-in by storing a new verifier under a fresh flow id and then building the authorize
 * address from its challenge. Later it exchanges the returned code with that stored verifier,
 * removing the verifier once the service has answered or when it is found missing.
 */
#include "PkceSignIn.h"

#include "Pkce.h"
#include "SessionVault.h"

namespace velmora {

QCoro::Task<SignInStart> PkceSignIn::start(QString provider, QString redirectTo)
{
    const QString verifier = makeCodeVerifier();
    const QString flowId = makeFlowId();
    // Stored before the address is built, so the code the browser brings back finds its verifier.
    co_await m_vault.rememberSignInStart(flowId, verifier, kPendingFlowsKept);
    const QString url = m_api.authorizeUrl(provider, redirectTo, codeChallengeS256(verifier));
    co_return SignInStart{std::move(provider), url, flowId};
}

QCoro::Task<TokenResult> PkceSignIn::exchange(QString authCode)
{
    const QString verifier = co_await m_vault.readCodeVerifier();
    if (verifier.isEmpty()) {
        co_await m_vault.removeCodeVerifier();
        co_return TokenResult{.error = AuthError::verifierMissing()};
    }
    TokenResult answer = co_await m_api.exchangeCode(authCode, verifier);
    co_await m_vault.removeCodeVerifier();
    if (answer.error)
        co_return TokenResult{.error = answer.error};
    if (!answer.session || !answer.user)
        co_return TokenResult{.error = AuthError::invalidTokenAnswer()};
    co_return answer;
}

} // namespace velmora
