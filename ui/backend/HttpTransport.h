#pragma once

#include "ui/foundation/Lifetime.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// What one HTTP exchange gave.
struct HttpOutcome {
    enum class Failure {
        None,     // an answer came (its status may still be an error)
        NoAnswer, // the connection failed or closed before an answer; networkError says how
        TimedOut, // no whole answer within the deadline
        TooLarge, // the answer is larger than the cap; its status is known, its body is not kept
        ShutDown, // the transport was shut down
    };

    Failure failure = Failure::None;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString errorText; // why no whole answer came; empty when one did
    int status = 0;    // 0 without an answer
    QByteArray reason;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool answered() const { return failure == Failure::None && status > 0; }
    // The first value of a header, matched case-insensitively; nullopt when absent.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// Sends the backend clients' HTTP requests over Qt's network access with the guarantees they need: every
// exchange ends within a deadline, no answer larger than the cap is held in memory, redirects stay on the
// origin, and a write reaches the server at most once.
//
// Qt's HTTP/1.1 layer sends a request once more by itself, whatever its method, when the connection closes
// after the request went out and before an answer came. For a write that could make the change twice, so a
// write goes out on a connection of its own that is closed after the answer (never a kept-alive one that the
// server may be closing), with a body Qt cannot read a second time: its resend then fails instead of
// sending. Reads go over the shared, kept-alive connections.
class HttpTransport {
public:
    static constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

    // `deadline`: the longest one exchange may take, from sending to the last byte of the answer. The
    // network manager must outlive the transport.
    HttpTransport(QNetworkAccessManager& network, std::chrono::milliseconds deadline);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    QCoro::Task<HttpOutcome> get(QNetworkRequest request);
    // Any other method ("POST", "PATCH", "DELETE"), with its body (empty when it has none).
    QCoro::Task<HttpOutcome> write(QNetworkRequest request, QByteArray verb, QByteArray body);

    // Ends every exchange in flight, and every later one, with Failure::ShutDown.
    void shutDown();

    std::chrono::milliseconds deadline() const { return m_deadline; }

private:
    QCoro::Task<HttpOutcome> exchange(QNetworkReply* reply);

    QNetworkAccessManager& m_network;
    // Writes only: its connections carry one request each.
    QNetworkAccessManager m_writes;
    const std::chrono::milliseconds m_deadline;
    // Lets an exchange that resumes after a shut-down (or after the transport is gone) notice it.
    Lifetime m_lifetime;
    std::vector<QPointer<QNetworkReply>> m_inFlight;
};

} // namespace velmora
