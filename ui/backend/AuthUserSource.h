#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// What currentUser needs from the session manager: the id of the user the auth service reports now.
struct AuthUserLookup {
    std::optional<QString> userId;
    bool couldNotCheck = false; // the auth service gave no usable answer (network, server error, rate limit)
};

class AuthUserSource {
public:
    virtual ~AuthUserSource() = default;
    virtual QCoro::Task<AuthUserLookup> getUser() = 0;
};

} // namespace velmora
