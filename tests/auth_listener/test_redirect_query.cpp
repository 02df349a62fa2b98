/*
 * Pins down, with table-driven Qt tests, the pure helpers behind the auth listener.
 * firstRequestLine cuts the first line out of raw bytes, queryParameter finds one percent-decoded
 * value in that line, and the three canned answers must match byte for byte. Each row's name
 * states the rule that row proves.
 */
#include "src/auth_listener/RedirectAnswers.h"
#include "src/auth_listener/RedirectQuery.h"

#include <QTest>

using velmora::failureAnswer;
using velmora::firstRequestLine;
using velmora::notFoundAnswer;
using velmora::queryParameter;
using velmora::successAnswer;

using OptionalText = std::optional<QString>;
// Registers std::optional<QString> so it can serve as a QTest column; an empty optional means the
// parameter was not found.
Q_DECLARE_METATYPE(OptionalText)

class TestRedirectQuery : public QObject {
    Q_OBJECT
private slots:
    void firstLine_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QString>("line");
        QTest::newRow("CR LF") << QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n\r\n") << "GET /a HTTP/1.1";
        QTest::newRow("bare LF") << QByteArray("GET /a HTTP/1.1\nHost: x") << "GET /a HTTP/1.1";
        // Only the single CR right before the LF is dropped; an earlier CR stays in the line.
        QTest::newRow("only one CR dropped") << QByteArray("GET /a\r\r\n") << "GET /a\r";
        // Without any LF the whole input is the line, trailing CR included.
        QTest::newRow("no LF: all of it") << QByteArray("GET /a HTTP/1.1\r") << "GET /a HTTP/1.1\r";
        QTest::newRow("nothing") << QByteArray() << "";
        // Bytes that are not valid UTF-8 become U+FFFD instead of failing the line.
        QTest::newRow("invalid UTF-8 replaced")
            << QByteArray("GET /\xff HTTP/1.1\r\n") << "GET /\uFFFD HTTP/1.1";
    }
    void firstLine()
    {
        QFETCH(QByteArray, received);
        QFETCH(QString, line);
        QCOMPARE(firstRequestLine(received), line);
    }

    void parameter_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<OptionalText>("value");
        const OptionalText none;
        // none stands for "not found". text builds the expected value from a UTF-8 literal, so
        // rows with non-ASCII characters compare correctly.
        const auto text = [](const char* s) {
            return OptionalText(QString::fromUtf8(s));
        };

        QTest::newRow("plain") << "GET /auth/callback?code=abc HTTP/1.1"
                               << "code" << text("abc");
        QTest::newRow("after another") << "GET /auth/callback?state=x&code=a%2Fb HTTP/1.1"
                                       << "code" << text("a/b");
        QTest::newRow("plus kept") << "GET /?code=a+b HTTP/1.1"
                                   << "code" << text("a+b");
        // Hex digits of either case decode, and the decoded bytes are read as UTF-8.
        QTest::newRow("lower-case hex") << "GET /?code=%2f%c3%a9 HTTP/1.1"
                                        << "code" << text("/é");
        // A percent sign not followed by two hex digits is kept as it stands, including a short %4
        // at the end.
        QTest::newRow("bad escape kept") << "GET /?code=50%zz%4 HTTP/1.1"
                                         << "code" << text("50%zz%4");
        QTest::newRow("lone percent at end") << "GET /?code=% HTTP/1.1"
                                             << "code" << text("%");
        QTest::newRow("hash not special") << "GET /?code=a#b HTTP/1.1"
                                          << "code" << text("a#b");
        // A present but empty value counts as found, unlike a missing one.
        QTest::newRow("empty value found") << "GET /?code=&x=1 HTTP/1.1"
                                           << "code" << text("");
        QTest::newRow("split at first equals") << "GET /?code=a=b HTTP/1.1"
                                               << "code" << text("a=b");
        // When a name repeats, the scan stops at the first piece that yields a value.
        QTest::newRow("first match wins") << "GET /?code=one&code=two HTTP/1.1"
                                          << "code" << text("one");
        // A piece whose value decodes to invalid UTF-8 is skipped as if absent, so a later piece
        // of the same name can still match; without one the result is none.
        QTest::newRow("invalid UTF-8 piece skipped") << "GET /?code=%FF&code=good HTTP/1.1"
                                                     << "code" << text("good");
        QTest::newRow("only invalid UTF-8") << "GET /?code=%C3%28 HTTP/1.1"
                                            << "code" << none;
        QTest::newRow("decoded space") << "GET /?error_description=Denied%20by%20user HTTP/1.1"
                                       << "error_description" << text("Denied by user");
        // A piece with no equals sign has no value and is skipped.
        QTest::newRow("piece without equals skipped") << "GET /?code&code=x HTTP/1.1"
                                                      << "code" << text("x");
        QTest::newRow("name is case-sensitive") << "GET /?Code=x HTTP/1.1"
                                                << "code" << none;
        // Names are compared raw: an escaped name does not match, and case and full length must
        // agree.
        QTest::newRow("name is not decoded") << "GET /?co%64e=x HTTP/1.1"
                                             << "code" << none;
        QTest::newRow("prefix of a name") << "GET /?codes=x HTTP/1.1"
                                          << "code" << none;
        QTest::newRow("no question mark") << "GET /favicon.ico HTTP/1.1"
                                          << "code" << none;
        // The query is looked for only in the second whitespace-separated field, so a line holding
        // just the target finds nothing.
        QTest::newRow("target only") << "/?code=x"
                                     << "code" << none;
        QTest::newRow("empty line") << ""
                                    << "code" << none;
        // Any run of spaces and tabs separates the fields.
        QTest::newRow("runs of whitespace") << "GET \t  /?code=x   HTTP/1.1"
                                            << "code" << text("x");
        QTest::newRow("leading whitespace") << "  GET /?code=x"
                                            << "code" << text("x");
        QTest::newRow("method and path ignored") << "POST /elsewhere?code=x"
                                                 << "code" << text("x");
        QTest::newRow("query ends at whitespace") << "GET /?code=x y HTTP/1.1"
                                                  << "code" << text("x");
        // The query begins after the first question mark only; a later one belongs to a name or
        // value.
        QTest::newRow("first question mark") << "GET /a?b?code=x HTTP/1.1"
                                             << "b?code" << text("x");
    }
    void parameter()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(OptionalText, value);
        QCOMPARE(queryParameter(line, name), value);
    }

    void answersAreExact_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("expected");
        // The body is written out so the expected Content-Length is its real byte count.
        const QByteArray successBody =
            "<!doctype html><meta charset=\"utf-8\"><title>Velmora</title><body "
            "style=\"font-family:system-ui;"
            "display:grid;place-items:center;height:100vh;margin:0\"><div style=\"text-align:center\"><h1 "
            "style=\"font-size:1.2rem\">Signed in</h1><p style=\"color:#666\">You can close this tab and "
            "return "
            "to Velmora.</p></div>";
        const QByteArray failureBody =
            "<!doctype html><p>Sign-in failed \xE2\x80\x94 you can close this tab.</p>";
        const QByteArray head = "Content-Type: text/html; charset=utf-8\r\nContent-Length: ";
        QTest::newRow("success") << successAnswer()
                                 << "HTTP/1.1 200 OK\r\n" + head + QByteArray::number(successBody.size()) +
                                        "\r\nConnection: close\r\n\r\n" + successBody;
        // 64 is written literally: the failure body is 64 bytes, counting the escaped dash as its
        // three bytes.
        QTest::newRow("failure") << failureAnswer()
                                 << "HTTP/1.1 200 OK\r\n" + head + "64\r\nConnection: close\r\n\r\n" +
                                        failureBody;
        // The 404 has no body, so its Content-Length is 0.
        QTest::newRow("not found") << notFoundAnswer()
                                   << "HTTP/1.1 404 Not Found\r\n" + head + "0\r\nConnection: close\r\n\r\n";
    }
    void answersAreExact()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, expected);
        // Compared as raw bytes, so any change to a header, its order or a single body byte fails
        // the test.
        QCOMPARE(answer, expected);
    }
};

QTEST_GUILESS_MAIN(TestRedirectQuery)
#include "test_redirect_query.moc"
