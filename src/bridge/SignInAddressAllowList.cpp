/*
 * Decides whether an address may be opened as a sign-in page. allows first rejects control
 * characters, spaces, non-ASCII characters and backslashes. It then matches the text against two
 * fixed local prefixes, or otherwise against a pattern for subdomains of the hosted domain. Each
 * text match is confirmed by a QUrl parse that checks scheme, empty user info, host, port, exact
 * path and a query.
 */
#include "SignInAddressAllowList.h"

#include <QRegularExpression>
#include <QUrl>

namespace velmora {

namespace {

const QString authorizePath = QStringLiteral("/auth/v1/authorize");

bool isPlainText(const QString& address)
{
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == u'\\')
            return false;
    }
    return true;
}

bool parsesAs(const QString& address, const QString& scheme, const QString& host, int port)
{
    const QUrl url(address, QUrl::StrictMode);
    // port() is -1 when the address names no port, so a hosted address that writes out ":443"
    // fails; the encoded path must equal the sign-in path exactly.
    return url.isValid() && url.scheme() == scheme && url.userInfo().isEmpty() && url.host() == host &&
           url.port() == port && url.path(QUrl::FullyEncoded) == authorizePath && url.hasQuery();
}

} // namespace

SignInAddressAllowList::SignInAddressAllowList(QString hostedDomain) : m_hostedDomain(std::move(hostedDomain))
{
}

bool SignInAddressAllowList::allows(const QString& address) const
{
    if (!isPlainText(address))
        return false;
    for (const auto& [host, prefix] : {
             std::pair{QStringLiteral("127.0.0.1"),
                       QStringLiteral("http://127.0.0.1:54321/auth/v1/authorize?")},
             std::pair{QStringLiteral("localhost"),
                       QStringLiteral("http://localhost:54321/auth/v1/authorize?")},
         }) {
        if (address.startsWith(prefix))
            return parsesAs(address, QStringLiteral("http"), host, 54321);
    }
    return allowsHosted(address);
}

bool SignInAddressAllowList::allowsHosted(const QString& address) const
{
    if (m_hostedDomain.isEmpty())
        return false;
    // One or more DNS labels in front of the hosted domain, then the sign-in path and a query.
    const QRegularExpression pattern(
        QStringLiteral("^https://((?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\\.)+%1)%2\\?")
            .arg(QRegularExpression::escape(m_hostedDomain.toLower()),
                 QRegularExpression::escape(authorizePath)));
    const auto match = pattern.match(address);
    return match.hasMatch() && parsesAs(address, QStringLiteral("https"), match.captured(1), -1);
}

} // namespace velmora
