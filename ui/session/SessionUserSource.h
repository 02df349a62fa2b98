#pragma once

#include "ui/backend/AuthUserSource.h"

namespace velmora {

class SessionManager;

// The signed-in user's id as the auth service reports it now, for the data-access layer.
class SessionUserSource final : public AuthUserSource {
public:
    explicit SessionUserSource(SessionManager& sessions) : m_sessions(sessions) {}
    QCoro::Task<AuthUserLookup> getUser() override;

private:
    SessionManager& m_sessions;
};

} // namespace velmora
