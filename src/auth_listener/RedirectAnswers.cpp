/*
 * Builds the complete HTTP/1.1 responses the loopback listener sends back to the browser:
 * formatAnswer writes the status line, headers and body, and the three fixed answers pass it a
 * status and an HTML page.
 */
#include "RedirectAnswers.h"

namespace velmora {

QByteArray formatAnswer(QByteArrayView status, QByteArrayView body)
{
    QByteArray answer;
    answer.reserve(128 + body.size());
    answer.append("HTTP/1.1 ").append(status).append("\r\n");
    answer.append("Content-Type: text/html; charset=utf-8\r\n");
    // Content-Length counts the body's bytes, so with Connection: close the browser knows where
    // the page ends; an empty body gives "Content-Length: 0".
    answer.append("Content-Length: ").append(QByteArray::number(body.size())).append("\r\n");
    answer.append("Connection: close\r\n\r\n");
    answer.append(body);
    return answer;
}

QByteArray successAnswer()
{
    return formatAnswer(
        "200 OK",
        "<!doctype html><meta charset=\"utf-8\"><title>Velmora</title>"
        "<body style=\"font-family:system-ui;display:grid;place-items:center;height:100vh;margin:0\">"
        "<div style=\"text-align:center\"><h1 style=\"font-size:1.2rem\">Signed in</h1>"
        "<p style=\"color:#666\">You can close this tab and return to Velmora.</p></div>");
}

QByteArray failureAnswer()
{
    return formatAnswer("200 OK", "<!doctype html><p>Sign-in failed \u2014 you can close this tab.</p>");
}

QByteArray notFoundAnswer()
{
    return formatAnswer("404 Not Found", "");
}

} // namespace velmora
