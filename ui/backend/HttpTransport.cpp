#include "HttpTransport.h"

#include <QIODevice>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <cstring>

namespace velmora {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// A request body that can be read once only. Qt rewinds the body before it sends a request again; this one
// refuses, so Qt's resend ends in an error instead of a second copy of the write. Not a QBuffer: Qt reads
// a QBuffer's bytes directly and could rewind them.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_read);
        if (count <= 0)
            return maxSize == 0 ? 0 : -1;
        std::memcpy(data, m_bytes.constData() + m_read, static_cast<size_t>(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    qint64 m_read = 0;
};

// Shared with the handlers on the reply, which may run after the exchange's coroutine has ended.
struct ExchangeFlags {
    bool timedOut = false;
    bool tooLarge = false;
};

void prepare(QNetworkRequest& request)
{
    // HTTP/1.1 only, and no redirect may carry a token or a body to another origin.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
}

// Qt names the failure of its refused resend after the body; what happened is that the connection closed.
bool isRefusedResend(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::ContentReSendError;
}

HttpOutcome shutDownOutcome()
{
    return HttpOutcome{.failure = HttpOutcome::Failure::ShutDown,
                       .errorText = QStringLiteral("The backend client was shut down")};
}

} // namespace

std::optional<QByteArray> HttpOutcome::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

HttpTransport::HttpTransport(QNetworkAccessManager& network, std::chrono::milliseconds deadline)
    : m_network(network), m_deadline(deadline)
{
}

// Not a shut-down: that would resume the exchanges' callers, which may be gone by now. Replies of the write
// manager go with it and never resume anyone.
HttpTransport::~HttpTransport() = default;

void HttpTransport::shutDown()
{
    m_lifetime.end();
    // Aborting finishes each reply at once, and its exchange goes on from there.
    const auto inFlight = std::exchange(m_inFlight, {});
    for (const QPointer<QNetworkReply>& reply : inFlight)
        if (reply)
            reply->abort();
}

QCoro::Task<HttpOutcome> HttpTransport::get(QNetworkRequest request)
{
    if (m_lifetime.ended())
        co_return shutDownOutcome();
    prepare(request);
    co_return co_await exchange(m_network.get(request));
}

QCoro::Task<HttpOutcome> HttpTransport::write(QNetworkRequest request, QByteArray verb, QByteArray body)
{
    if (m_lifetime.ended())
        co_return shutDownOutcome();
    prepare(request);
    // The server closes the connection after answering, and Qt then closes it too: no later write can find
    // it half-closed.
    request.setRawHeader("Connection", "close");
    // Without buffering Qt reads the body from the device itself, so only the device can rewind it. That
    // needs the length up front.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto* device = new OneShotBody(std::move(body));
    QNetworkReply* reply = m_writes.sendCustomRequest(request, verb, device);
    device->setParent(reply);
    co_return co_await exchange(reply);
}

QCoro::Task<HttpOutcome> HttpTransport::exchange(QNetworkReply* started)
{
    const Lifetime::Watch alive = m_lifetime.watch();
    const ReplyPtr reply(started);
    std::erase_if(m_inFlight, [](const QPointer<QNetworkReply>& other) { return other.isNull(); });
    m_inFlight.emplace_back(reply.get());

    const auto flags = std::make_shared<ExchangeFlags>();
    QNetworkReply* const raw = reply.get();
    // Aborting from inside the reply's own signals is left to the event loop.
    const auto abortSoon = [raw] {
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto checkSize = [flags, abortSoon](qint64 bytes) {
        if (bytes > kMaxAnswerBytes && !flags->tooLarge) {
            flags->tooLarge = true;
            abortSoon();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, checkSize] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [checkSize](qint64 received, qint64) { checkSize(received); });
    QTimer::singleShot(m_deadline, raw, [flags, raw] {
        flags->timedOut = true;
        raw->abort();
    });

    co_await raw;
    if (alive.expired())
        co_return shutDownOutcome();

    HttpOutcome outcome;
    if (flags->timedOut) {
        outcome.failure = HttpOutcome::Failure::TimedOut;
        outcome.networkError = QNetworkReply::TimeoutError;
        outcome.errorText = QStringLiteral("No answer within %1 seconds")
                                .arg(std::chrono::duration<double>(m_deadline).count());
        co_return outcome;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    outcome.status = status.isValid() ? status.toInt() : 0;
    if (flags->tooLarge || raw->bytesAvailable() > kMaxAnswerBytes) {
        outcome.failure = HttpOutcome::Failure::TooLarge;
        outcome.errorText = QStringLiteral("The answer is larger than %1 MiB").arg(kMaxAnswerBytes >> 20);
        co_return outcome;
    }
    if (outcome.status <= 0) {
        outcome.status = 0;
        outcome.failure = HttpOutcome::Failure::NoAnswer;
        if (isRefusedResend(raw->error())) {
            outcome.networkError = QNetworkReply::RemoteHostClosedError;
            outcome.errorText =
                QStringLiteral("The connection closed before an answer came; the request is not sent twice");
        } else {
            outcome.networkError = raw->error();
            outcome.errorText = raw->errorString();
        }
        co_return outcome;
    }
    outcome.networkError = raw->error();
    outcome.reason = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    outcome.headers = raw->rawHeaderPairs();
    outcome.body = raw->readAll();
    co_return outcome;
}

} // namespace velmora
