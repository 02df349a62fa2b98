#pragma once

#include <QString>

namespace velmora {

// The addresses the UI may open in the browser: the sign-in page of any project of the hosted service over
// HTTPS, and the same page of a backend run locally on port 54321. The address is matched on its exact
// text and parsed as well, so that user info, percent-encoded or unusual hosts, other ports, schemes or
// paths cannot pass for an allowed one.
class SignInAddressAllowList {
public:
    explicit SignInAddressAllowList(QString hostedDomain);

    bool allows(const QString& address) const;

private:
    bool allowsHosted(const QString& address) const;

    QString m_hostedDomain;
};

} // namespace velmora
