/*
 * Tests the scripted HTTP peer used by wire tests. It listens on a URL it reports, answers
 * incoming requests with queued responses in order, and records each request's method, raw target,
 * headers and body. A real QNetworkAccessManager sends the requests, so the recording is checked
 * against what Qt actually puts on the wire, including a scripted connection drop.
 */
#include "tests/support/ScriptedHttpPeer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using velmora::testing::ScriptedHttpPeer;

// The fixture itself: what it records is what a wire test asserts on, so it must be exact.
class TestScriptedHttpPeer : public QObject {
    Q_OBJECT
private slots:
    void recordsRequestsAndAnswersInScriptOrder()
    {
        ScriptedHttpPeer peer;
        QVERIFY(peer.listen());
        peer.enqueue(ScriptedHttpPeer::json(503, "busy", "Service Unavailable"));
        peer.enqueue(ScriptedHttpPeer::json(200, R"([{"id":1}])"));
        QNetworkAccessManager manager;

        QNetworkRequest request(peer.url().resolved(QUrl("/rest/v1/T?a=b%20c")));
        request.setRawHeader("X-Test", "one");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> first(manager.post(request, QByteArray(R"({"k":1})")));
        QTRY_VERIFY(first->isFinished());
        QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
        std::unique_ptr<QNetworkReply> second(manager.get(request));
        QTRY_VERIFY(second->isFinished());
        QCOMPARE(second->readAll(), QByteArray(R"([{"id":1}])"));

        QCOMPARE(peer.requests().size(), 2);
        const auto& post = peer.requests()[0];
        QCOMPARE(post.method, QByteArray("POST"));
        // The target keeps the query and its percent-encoding exactly as sent, while path() strips
        // the query.
        QCOMPARE(post.target, QByteArray("/rest/v1/T?a=b%20c"));
        QCOMPARE(post.path(), QByteArray("/rest/v1/T"));
        // A lowercase name finds the header sent as X-Test, so lookup ignores case.
        QCOMPARE(post.header("x-test"), std::optional<QByteArray>("one"));
        QCOMPARE(post.body, QByteArray(R"({"k":1})"));
        QCOMPARE(peer.requests()[1].method, QByteArray("GET"));
    }

    void dropsTheConnectionWhenScripted()
    {
        ScriptedHttpPeer peer;
        QVERIFY(peer.listen());
        // Qt re-sends an idempotent request once when the connection closes before the answer.
        peer.enqueue(ScriptedHttpPeer::drop());
        peer.enqueue(ScriptedHttpPeer::drop());
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(peer.url())));
        QTRY_VERIFY(reply->isFinished());
        QVERIFY(reply->error() != QNetworkReply::NoError);
        // No HTTP status was received, hence 0, and both scripted drops were used: one by the
        // original request and one by Qt's single retry.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
        QCOMPARE(peer.requests().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestScriptedHttpPeer)
#include "test_scripted_http_peer.moc"
