#pragma once

#include <string>
#include <vector>

namespace velmora::standin {

struct SignInAccount {
    std::string userId;
    std::string email;
    std::string name;
};

// The page that stands in for the identity provider: one button per account and a "deny" button,
// each a form that posts the flow id and the flow's anti-forgery state back to /auth/v1/authorize/choose.
std::string signInPageHtml(const std::vector<SignInAccount>& accounts, const std::string& flowId,
                           const std::string& state);

std::string messagePageHtml(const std::string& title, const std::string& message);

std::string htmlEscaped(const std::string& text);

} // namespace velmora::standin
