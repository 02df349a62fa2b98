#include "SessionUserSource.h"

#include "SessionManager.h"

namespace velmora {

QCoro::Task<AuthUserLookup> SessionUserSource::getUser()
{
    const UserResult result = co_await m_sessions.getUser();
    AuthUserLookup lookup;
    if (result.user)
        lookup.userId = stringMember(*result.user, "id");
    lookup.transportFailure = result.error && result.error->isTransport();
    co_return lookup;
}

} // namespace velmora
