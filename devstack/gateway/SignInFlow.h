#pragma once

#include "devstack/gateway/Config.h"
#include "devstack/gateway/Database.h"
#include "devstack/gateway/LiveSettings.h"

#include <httplib.h>

namespace velmora::standin {

// The browser side of the sign-in: the authorize address and the account chooser that stands in for
// the identity provider. It ends with a redirect carrying a single-use code (or an error).
class SignInFlow {
public:
    SignInFlow(ConnectionPool& pool, const Config& config, const LiveSettings& settings);

    void authorize(const httplib::Request& request, httplib::Response& response);
    void choose(const httplib::Request& request, httplib::Response& response);

private:
    std::string issueCode(PgConnection& connection, const std::string& flowId, const std::string& userId);
    bool isOwnOrigin(const std::string& origin) const;

    ConnectionPool& pool_;
    const Config& config_;
    const LiveSettings& settings_;
};

} // namespace velmora::standin
