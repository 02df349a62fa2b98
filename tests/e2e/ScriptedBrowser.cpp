#include "ScriptedBrowser.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace velmora::testing {
namespace {

const QString kLogName = QStringLiteral("opened");

} // namespace

ScriptedBrowser::ScriptedBrowser()
{
    QFile opener(m_folder.filePath(QStringLiteral("xdg-open")));
    if (opener.open(QIODevice::WriteOnly)) {
        // The script logs only its first argument, one line per call, into the log beside itself.
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/" + kLogName.toLatin1() +
                     "\"\n");
        // The owner-only execute bit is needed for a PATH lookup to run the script.
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

QProcessEnvironment ScriptedBrowser::environmentFor(QProcessEnvironment environment) const
{
    environment.insert(QStringLiteral("PATH"),
                       m_folder.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    return environment;
}

QStringList ScriptedBrowser::opened() const
{
    QFile log(m_folder.filePath(kLogName));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // A missing log, when nothing has been opened yet, gives an empty list. SkipEmptyParts drops
    // the empty piece after the last newline.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int ScriptedBrowser::openedCount() const
{
    return opened().size();
}

QString ScriptedBrowser::waitForOpenedAddress(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList addresses = opened();
        // m_taken counts the addresses already handed out. For example, with 2 lines logged and
        // m_taken at 1, the call returns the second line and sets m_taken to 2. A timeout returns
        // empty.
        if (addresses.size() > m_taken)
            return addresses.at(m_taken++);
        QTest::qWait(50);
    }
    return {};
}

ScriptedBrowser::Landing ScriptedBrowser::signIn(StandinHttp& http, const QString& authorizeAddress,
                                                 const QString& userId)
{
    const QUrl authorize(authorizeAddress);
    if (authorize.adjusted(QUrl::RemovePath | QUrl::RemoveQuery) != QUrl(http.environment().url))
        return {QStringLiteral("the program opened another site: ") + authorizeAddress};
    // The path and the query are passed on still encoded, as they arrived in the opened address.
    const QString redirect = chooseAccountAt(
        http, authorize.path(QUrl::FullyEncoded) + QLatin1Char('?') + authorize.query(QUrl::FullyEncoded),
        userId);
    if (redirect.isEmpty())
        return {QStringLiteral("the sign-in page did not redirect")};

    // The browser follows the redirect to the loopback listener.
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(redirect)};
    // With manual redirects the reply is the listener's own answer, so its status and page are
    // reported rather than those of a page it redirects to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // After 15 seconds the loop quits even if the reply has not finished. In that case the error
    // is set, but the status and page are still read from the reply.
    QTimer::singleShot(15'000, &loop, &QEventLoop::quit);
    loop.exec();
    Landing landing;
    if (!reply->isFinished())
        landing.error = QStringLiteral("the listener did not answer");
    landing.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    landing.page = reply->readAll();
    reply->deleteLater();
    return landing;
}

} // namespace velmora::testing
