#include "SessionUserSource.h"

#include "SessionManager.h"

namespace velmora {

QCoro::Task<AuthUserLookup> SessionUserSource::getUser()
{
    const UserResult result = co_await m_sessions.getUser();
    AuthUserLookup lookup;
    if (result.user)
        lookup.userId = stringMember(*result.user, "id");
    // Anything but a temporary failure is an answer about the session (a missing one is removed already).
    lookup.couldNotCheck = result.error && (result.error->isTransport() || result.error->isRateLimited());
    co_return lookup;
}

} // namespace velmora
