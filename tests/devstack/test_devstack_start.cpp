// devstack/devstack up starting the gateway on a shared machine: another test run may take the chosen port
// between the check that it is free and the gateway's bind. The gateway that answers there then is not
// ours, and `up` must not take its answer for our gateway's. A repeated `up` reuses the gateway it started.
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the gateway binary: the first start loses the race (another gateway, over the same
// settings, takes the port just before it), every later start is the real gateway.
const char* const kRacingGateway = R"sh(#!/usr/bin/env bash
conf=$2
folder=$(dirname "$conf")
if [ ! -e "$folder/lost-once" ]; then
  touch "$folder/lost-once"
  port=$(sed -n 's/^listen_port=//p' "$conf")
  echo "$port" >"$folder/lost-port"
  setsid "$REAL_GATEWAY" --config "$conf" </dev/null >/dev/null 2>&1 &
  echo $! >"$folder/other.pid"
  for i in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  echo "velmora-standin: cannot listen on 127.0.0.1 (port taken?)" >&2
  exit 1
fi
exec -a "$0" "$REAL_GATEWAY" "$@"
)sh";

bool makeReadableByAll(const QString& path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
}

int statusOf(const QString& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(10000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

} // namespace

class TestDevstackStart : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_build;
    QTemporaryDir m_data;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();

    QProcess* devstack(const QStringList& arguments, const QProcessEnvironment& environment = {},
                       const QString& workingFolder = {})
    {
        auto* process = new QProcess(this);
        process->setProcessEnvironment(environment.isEmpty() ? m_environment : environment);
        process->setWorkingDirectory(workingFolder);
        process->start(QStringLiteral(VELMORA_DEVSTACK_SCRIPT),
                       arguments + QStringList{"--data", m_data.path()});
        return process;
    }

    QByteArray dataFile(const QString& name) const
    {
        QFile file(m_data.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_build.isValid() && m_data.isValid());
        // The script hands itself to a service user when run as root: the fake must be reachable for it.
        const QString folder = m_build.filePath("devstack");
        QVERIFY(QDir().mkpath(folder));
        QFile gateway(folder + "/velmora-standin");
        QVERIFY(gateway.open(QIODevice::WriteOnly));
        gateway.write(kRacingGateway);
        gateway.close();
        QVERIFY(makeReadableByAll(m_build.path()) && makeReadableByAll(folder) &&
                makeReadableByAll(gateway.fileName()));
        m_environment.insert("VELMORA_BUILD_DIR", m_build.path());
        m_environment.insert("REAL_GATEWAY", QStringLiteral(VELMORA_STANDIN_EXECUTABLE));
    }

    void cleanupTestCase()
    {
        QProcess* down = devstack({"down"});
        down->waitForFinished(60000);
        if (const qint64 other = dataFile("other.pid").toLongLong(); other > 0) {
            QProcess::execute("kill", {QString::number(other)});
        }
    }

    void aGatewayThatLostThePortIsStartedOnAnother()
    {
        QProcess* up = devstack({"up", "--test"});
        QVERIFY2(up->waitForFinished(120000), "devstack up did not finish");
        QVERIFY2(up->exitCode() == 0, up->readAllStandardError().constData());
        const QByteArray lostPort = dataFile("lost-port");
        QVERIFY2(!lostPort.isEmpty(), "the first start did not happen");

        QProcess* env = devstack({"env"});
        QVERIFY(env->waitForFinished(30000));
        const QString exports = QString::fromUtf8(env->readAllStandardOutput());
        const QString url = exports.section("VELMORA_STANDIN_URL=", 1).section('\n', 0, 0);
        QVERIFY2(!url.endsWith(":" + QString::fromLatin1(lostPort)),
                 "devstack took the other gateway's answer for its own");
        QVERIFY(dataFile("standin.log").contains("velmora-standin: listening on " + url.toUtf8()));
        QCOMPARE(statusOf(url + "/auth/v1/health"), 200);
    }

    // `up` again from another build folder (given relative to the caller's folder, which holds no gateway),
    // also once the pid file is gone: the running gateway of this data folder is reused, not found in the
    // way on its own port.
    void upAgainReusesTheRunningGateway_data()
    {
        QTest::addColumn<bool>("pidFileGone");
        QTest::newRow("pid file kept") << false;
        QTest::newRow("pid file gone") << true;
    }

    void upAgainReusesTheRunningGateway()
    {
        QFETCH(bool, pidFileGone);
        const QByteArray pid = dataFile("standin.pid");
        QVERIFY(!pid.isEmpty());
        if (pidFileGone)
            QVERIFY(QFile::remove(m_data.filePath("standin.pid")));
        QTemporaryDir caller;
        QVERIFY(QDir(caller.path()).mkpath("other-build"));
        QVERIFY(makeReadableByAll(caller.path()));
        QProcessEnvironment environment = m_environment;
        environment.insert("VELMORA_BUILD_DIR", "other-build");

        QProcess* up = devstack({"up"}, environment, caller.path());
        QVERIFY2(up->waitForFinished(120000), "devstack up did not finish");
        const QByteArray said = up->readAllStandardError();
        QVERIFY2(up->exitCode() == 0, said.constData());
        QVERIFY2(said.contains("already up"), said.constData());
        QCOMPARE(dataFile("standin.pid"), pid);

        QProcess* status = devstack({"status"}, environment, caller.path());
        QVERIFY(status->waitForFinished(30000));
        const QByteArray shown = status->readAllStandardOutput();
        QVERIFY2(status->exitCode() == 0, shown.constData());
        QVERIFY2(shown.contains("gateway: running on") && shown.contains("(pid " + pid + ")"),
                 shown.constData());
        QVERIFY2(shown.endsWith('\n'), shown.constData());
    }
};

QTEST_GUILESS_MAIN(TestDevstackStart)
#include "test_devstack_start.moc"
