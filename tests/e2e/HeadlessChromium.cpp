/*
 * Drives a headless Chromium through its remote debugging protocol for end-to-end tests. `install`
 * registers the browser, through a desktop entry and mimeapps.list in the given data and
 * configuration homes, as the default handler for web links, so a program opening a link starts it
 * with fixed flags and this test's profile folder. `attachToPage` then finds the debugging port
 * the browser writes to that folder, waits for a page target whose URL starts with a prefix and
 * opens a WebSocket to it. `call`, `evaluate`, `waitUntil`, `click` and `screenshot` all go
 * through that one socket and need `attachToPage` to have succeeded first. `close`, also run by
 * the destructor, asks the browser to end and then kills whatever still runs with this profile
 * folder.
 */
#include "HeadlessChromium.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <csignal>

namespace velmora::testing {
namespace {

// The file name both the desktop entry and the default-application choices refer to.
const QString kEntryName = QStringLiteral("velmora-test-chromium.desktop");
// The longest wait for the WebSocket to connect and for each protocol answer.
constexpr int kCallTimeoutMs = 15'000;

QByteArray fetch(const QUrl& address)
{
    // Blocks in a local event loop for at most 5 s; a failed or unfinished request gives an empty
    // body, which parses as an empty JSON array.
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(address));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5'000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body =
        reply->isFinished() && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    // Deferred deletion, because the reply may still be running when the timeout ends the loop.
    reply->deleteLater();
    return body;
}

} // namespace

HeadlessChromium::HeadlessChromium(QString configHome, QString dataHome, QString profileFolder)
    : m_configHome(std::move(configHome)), m_dataHome(std::move(dataHome)),
      m_profileFolder(std::move(profileFolder))
{
}

HeadlessChromium::~HeadlessChromium()
{
    close();
}

QString HeadlessChromium::install()
{
    // With port 0 the browser picks a free debugging port itself and reports it in the profile
    // folder.
    const QStringList flags{
        QStringLiteral("--headless"),
        QStringLiteral("--no-sandbox"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--disable-quic"),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--proxy-server=http://127.0.0.1:9"),
        QStringLiteral("--window-size=900,700"),
        QStringLiteral("--user-data-dir=") + m_profileFolder,
        QStringLiteral("--remote-debugging-port=0"),
    };
    // xdg-open splits the command line at white space.
    if (m_profileFolder.contains(QLatin1Char(' ')))
        return QStringLiteral("the browser's profile folder may hold no spaces: ") + m_profileFolder;
    const QString applications = m_dataHome + QStringLiteral("/applications");
    QFile entry(applications + QLatin1Char('/') + kEntryName);
    QFile choice(m_configHome + QStringLiteral("/mimeapps.list"));
    // Both files are opened for writing, so any earlier entry or choices in these folders are
    // replaced.
    if (!QDir().mkpath(applications) || !QDir().mkpath(m_configHome) || !QDir().mkpath(m_profileFolder) ||
        !entry.open(QIODevice::WriteOnly) || !choice.open(QIODevice::WriteOnly))
        return QStringLiteral("could not write the browser's desktop entry");
    // The flags are joined with single spaces, which is why the profile folder was checked for
    // spaces above; %U is where the opened link goes.
    entry.write("[Desktop Entry]\nType=Application\nName=Chromium (headless)\nExec=/usr/bin/chromium " +
                flags.join(QLatin1Char(' ')).toUtf8() +
                " %U\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n");
    choice.write("[Default Applications]\nx-scheme-handler/http=" + kEntryName.toUtf8() +
                 "\nx-scheme-handler/https=" + kEntryName.toUtf8() + "\ntext/html=" + kEntryName.toUtf8() +
                 "\n");
    // Write failures are caught through the files' error state rather than the results of `write`.
    return entry.error() == QFile::NoError && choice.error() == QFile::NoError
               ? QString()
               : QStringLiteral("could not write the browser's desktop entry");
}

int HeadlessChromium::debuggingPort() const
{
    // The browser writes the port it took, then the browser's own endpoint.
    QFile active(m_profileFolder + QStringLiteral("/DevToolsActivePort"));
    if (!active.open(QIODevice::ReadOnly))
        return 0;
    // 0 means no port file yet, that is, no browser has started with this profile.
    return active.readLine().trimmed().toInt();
}

QString HeadlessChromium::attachToPage(const QString& prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QString endpoint;
    QString seen;
    while (endpoint.isEmpty() && !deadline.hasExpired()) {
        // Each round asks the port's /json/list for the open targets, then sleeps 200 ms if none
        // matched.
        if (const int port = debuggingPort(); port > 0) {
            const QJsonArray targets =
                QJsonDocument::fromJson(
                    fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))))
                    .array();
            for (const QJsonValue& target : targets) {
                const QJsonObject page = target.toObject();
                seen = page.value(QStringLiteral("url")).toString();
                // Only "page" targets count; when several match, the last one in the list wins,
                // and `seen` keeps the last URL examined for the failure message.
                if (page.value(QStringLiteral("type")).toString() == QStringLiteral("page") &&
                    seen.startsWith(prefix))
                    endpoint = page.value(QStringLiteral("webSocketDebuggerUrl")).toString();
            }
        }
        if (endpoint.isEmpty())
            QTest::qWait(200);
    }
    if (endpoint.isEmpty())
        return debuggingPort() > 0
                   ? QStringLiteral("the browser showed no page at %1 (last: %2)").arg(prefix, seen)
                   : QStringLiteral("no browser started (nothing in %1)").arg(m_profileFolder);

    m_page = std::make_unique<QWebSocket>();
    QEventLoop loop;
    // The loop ends on connection, on disconnection or after 15 s, whichever comes first; the
    // socket's state then tells which.
    QObject::connect(m_page.get(), &QWebSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(m_page.get(), &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(kCallTimeoutMs, &loop, &QEventLoop::quit);
    m_page->open(QUrl(endpoint));
    loop.exec();
    if (m_page->state() != QAbstractSocket::ConnectedState)
        return QStringLiteral("could not reach the page's debugging endpoint: ") + m_page->errorString();
    return {};
}

QJsonObject HeadlessChromium::call(const QString& method, const QJsonObject& parameters, QString* failure)
{
    const auto fail = [failure](const QString& why) {
        if (failure)
            *failure = why;
        return QJsonObject();
    };
    if (!m_page || m_page->state() != QAbstractSocket::ConnectedState)
        return fail(QStringLiteral("not attached to a page"));
    // Ids start at 1 and only increase, so each answer can be matched to its request.
    const int id = ++m_nextId;
    QJsonObject answer;
    QEventLoop loop;
    const auto connection =
        QObject::connect(m_page.get(), &QWebSocket::textMessageReceived, &loop, [&](const QString& message) {
            const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
            if (object.value(QStringLiteral("id")).toInt() == id) {
                answer = object;
                loop.quit();
            }
        });
    QTimer::singleShot(kCallTimeoutMs, &loop, &QEventLoop::quit);
    m_page->sendTextMessage(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", parameters}})
                              .toJson(QJsonDocument::Compact)));
    loop.exec();
    // The handler captures locals by reference, so it must be disconnected before they go out of
    // scope.
    QObject::disconnect(connection);
    // An empty answer means the 15 s timer ended the loop, or the socket closed, before the reply
    // came.
    if (answer.isEmpty())
        return fail(method + QStringLiteral(": no answer from the browser"));
    // Protocol errors arrive as an "error" object whose "message" is the reason.
    if (answer.contains(QStringLiteral("error")))
        return fail(
            method + QStringLiteral(": ") +
            answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString());
    return answer.value(QStringLiteral("result")).toObject();
}

QJsonValue HeadlessChromium::evaluate(const QString& expression, QString* failure)
{
    // returnByValue makes the result's value plain JSON, and awaitPromise waits for a returned
    // promise to settle.
    const QJsonObject result =
        call(QStringLiteral("Runtime.evaluate"),
             {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, failure);
    // A script that throws still gets a normal answer, with "exceptionDetails"; it is turned into
    // a failure here.
    if (result.contains(QStringLiteral("exceptionDetails"))) {
        if (failure)
            *failure =
                QStringLiteral("the page threw: ") +
                QString::fromUtf8(QJsonDocument(result.value(QStringLiteral("exceptionDetails")).toObject())
                                      .toJson(QJsonDocument::Compact));
        return {};
    }
    // If the call itself failed, `result` is empty and this gives an undefined value.
    return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

QString HeadlessChromium::waitUntil(const QString& expression, const QString& what, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QString failure;
    // At least one evaluation runs even with a zero timeout; `failure` holds only the last
    // attempt's reason.
    do {
        failure.clear();
        if (evaluate(expression, &failure).toBool())
            return {};
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    return QStringLiteral("waited in vain for ") + what +
           (failure.isEmpty() ? QString() : QStringLiteral(": ") + failure);
}

QString HeadlessChromium::click(const QString& element)
{
    QString failure;
    const QJsonObject centre =
        evaluate(QStringLiteral("(() => { const r = (%1).getBoundingClientRect(); "
                                "return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()")
                     .arg(element),
                 &failure)
            .toObject();
    if (!failure.isEmpty())
        return failure;
    // A press followed by a release at the same point makes one left click; the first failing
    // event stops the click.
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        call(QStringLiteral("Input.dispatchMouseEvent"),
             {{"type", QLatin1String(type)},
              {"x", centre.value(QStringLiteral("x"))},
              {"y", centre.value(QStringLiteral("y"))},
              {"button", "left"},
              {"clickCount", 1}},
             &failure);
        if (!failure.isEmpty())
            return failure;
    }
    return {};
}

QString HeadlessChromium::screenshot(const QString& path)
{
    QString failure;
    const QJsonObject shot = call(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}}, &failure);
    if (!failure.isEmpty())
        return failure;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray::fromBase64(shot.value(QStringLiteral("data")).toString().toLatin1())) < 0)
        return QStringLiteral("could not save ") + path;
    return {};
}

void HeadlessChromium::close()
{
    // Browser.close is only tried while attached; its result is not checked, since the /proc scan
    // below covers a browser that stays.
    if (m_page && m_page->state() == QAbstractSocket::ConnectedState) {
        call(QStringLiteral("Browser.close"), {}, nullptr);
        m_page->close();
    }
    // A browser this test started and could not close is ended by its profile folder, which is this test's.
    QDeadlineTimer deadline(5'000);
    // Polls every 100 ms for up to 5 s; processes still there in the last 2.5 s are killed
    // outright.
    for (bool left = true; left && !deadline.hasExpired(); QTest::qWait(100)) {
        left = false;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (entry.toLongLong() > 0 && commandLine.open(QIODevice::ReadOnly) &&
                commandLine.readAll().contains(("--user-data-dir=" + m_profileFolder).toUtf8() + '\0')) {
                left = true;
                if (deadline.remainingTime() < 2'500)
                    ::kill(static_cast<pid_t>(entry.toLongLong()), SIGKILL);
            }
        }
    }
}

} // namespace velmora::testing
