#include "src/bridge/SignInAddressAllowList.h"

#include <QTest>

using namespace velmora;

class TestSignInAddressAllowList : public QObject {
    Q_OBJECT
private slots:
    void decides_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");

        // A realistic query with provider, a percent-encoded redirect address and a PKCE challenge
        // with its method; its percent signs must not lead to a refusal.
        const QString query =
            QStringLiteral("?provider=google&redirect_to=http%3A%2F%2Flocalhost%3A14180%2Fauth%2Fcallback"
                           "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
                           "&code_challenge_method=s256");
        // Adds one data row; the name labels the row in the test output.
        auto row = [](const char* name, const QString& address, bool allowed) {
            QTest::newRow(name) << address << allowed;
        };

        row("hosted project with a PKCE query", "https://abcdefgh.supabase.co/auth/v1/authorize" + query,
            true);
        row("hosted project, nested subdomain", "https://a.b-c.supabase.co/auth/v1/authorize?x=1", true);
        // A bare question mark with nothing after it is enough, while the "no query" row shows it
        // cannot be left out.
        row("hosted project, empty query", "https://a.supabase.co/auth/v1/authorize?", true);
        row("local by address", "http://127.0.0.1:54321/auth/v1/authorize" + query, true);
        row("local by name", "http://localhost:54321/auth/v1/authorize?provider=google", true);

        row("no query", "https://a.supabase.co/auth/v1/authorize", false);
        // The domain alone is refused; at least one label must come before it, and nested labels
        // are accepted.
        row("the bare hosted domain", "https://supabase.co/auth/v1/authorize?x=1", false);
        row("another domain", "https://a.example.com/auth/v1/authorize?x=1", false);
        // A match must start at a dot, so a label that merely ends in the domain's text is
        // refused.
        row("a domain ending like the hosted one", "https://a.evilsupabase.co/auth/v1/authorize?x=1", false);
        row("hosted domain as a subdomain of another", "https://a.supabase.co.evil.com/auth/v1/authorize?x=1",
            false);
        row("another path of the service", "https://a.supabase.co/auth/v1/token?x=1", false);
        row("a longer path", "https://a.supabase.co/auth/v1/authorize/x?y=1", false);
        // The path is compared as written: dot segments and percent escapes that would resolve to
        // the allowed path are refused, not normalised.
        row("dot segments", "https://a.supabase.co/auth/v1/../v1/authorize?x=1", false);
        row("percent-encoded path", "https://a.supabase.co/auth/v1/%61uthorize?x=1", false);
        row("http for the hosted domain", "http://a.supabase.co/auth/v1/authorize?x=1", false);
        // The hosted domain takes no port at all, while the local hosts require exactly 54321.
        row("explicit port on the hosted domain", "https://a.supabase.co:8443/auth/v1/authorize?x=1", false);
        row("user info before the hosted domain", "https://evil.com@a.supabase.co/auth/v1/authorize?x=1",
            false);
        // User info is refused on local hosts as well as on the hosted domain.
        row("user info before a local host", "http://evil.com@localhost:54321/auth/v1/authorize?x=1", false);
        row("hosted domain as user info", "https://a.supabase.co@evil.com/auth/v1/authorize?x=1", false);
        // Escapes, non-ASCII letters, a trailing dot and a backslash in the host are all refused
        // rather than interpreted.
        row("encoded dot in the host", "https://a%2esupabase.co/auth/v1/authorize?x=1", false);
        row("encoded slash in the host", "https://evil.com%2f.supabase.co/auth/v1/authorize?x=1", false);
        row("non-ASCII host", QStringLiteral("https://\u0430.supabase.co/auth/v1/authorize?x=1"), false);
        row("trailing dot on the host", "https://a.supabase.co./auth/v1/authorize?x=1", false);
        row("backslash trick", "https://evil.com\\.supabase.co/auth/v1/authorize?x=1", false);
        // The allowed address counts only at the start of the string, not inside another address's
        // query or path.
        row("allowed address in another's query",
            "https://evil.com?x=https://a.supabase.co/auth/v1/authorize?x=1", false);
        row("allowed address in another's path",
            "https://evil.com/https://a.supabase.co/auth/v1/authorize?x=1", false);
        // Scheme case and leading or inner spaces matter: each of these is refused.
        row("upper-case scheme", "HTTPS://a.supabase.co/auth/v1/authorize?x=1", false);
        row("leading space", " https://a.supabase.co/auth/v1/authorize?x=1", false);
        row("space in the query", "https://a.supabase.co/auth/v1/authorize?x=a b", false);
        row("other local port", "http://localhost:54322/auth/v1/authorize?provider=google", false);
        // The local form needs http, port 54321 and the one loopback address 127.0.0.1.
        row("local without a port", "http://localhost/auth/v1/authorize?x=1", false);
        row("local over https", "https://localhost:54321/auth/v1/authorize?x=1", false);
        row("another loopback address", "http://127.0.0.2:54321/auth/v1/authorize?x=1", false);
        row("local, another path", "http://127.0.0.1:54321/auth/v1/logout?x=1", false);
        // Other schemes are refused even when the allowed domain or path appears later in the
        // string; the empty string is refused too.
        row("javascript", "javascript:alert(1)//a.supabase.co/auth/v1/authorize?x=1", false);
        row("file", "file:///etc/passwd?/auth/v1/authorize?", false);
        row("empty", "", false);
    }

    void decides()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // Each row checks a fresh allow list for supabase.co, so no row can affect another.
        QCOMPARE(SignInAddressAllowList(QStringLiteral("supabase.co")).allows(address), allowed);
    }

    // A different domain replaces supabase.co rather than adding to it, so the hosted service's
    // own addresses are then refused.
    void anotherHostedDomainIsASetting()
    {
        const SignInAddressAllowList allowList(QStringLiteral("backend.example"));
        QVERIFY(allowList.allows(QStringLiteral("https://p.backend.example/auth/v1/authorize?x=1")));
        QVERIFY(!allowList.allows(QStringLiteral("https://p.supabase.co/auth/v1/authorize?x=1")));
        // The domain's dots are literal.
        QVERIFY(!allowList.allows(QStringLiteral("https://p.backendxexample/auth/v1/authorize?x=1")));
    }
};

QTEST_APPLESS_MAIN(TestSignInAddressAllowList)
#include "test_sign_in_address_allow_list.moc"
