#pragma once

#include "tests/devstack/gateway_test_support.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace velmora::testing {

// Stands in for the user's browser: the program opens addresses through xdg-open, which is found first on
// the PATH given to the program and only writes the address down. The test then plays the person at the
// browser: it opens the sign-in page, picks the account and follows the redirect to the program's loopback
// listener.
class ScriptedBrowser {
public:
    ScriptedBrowser();

    // The environment for the program, with this browser first on its PATH.
    QProcessEnvironment environmentFor(QProcessEnvironment environment) const;

    // The next address the program opened, or empty after the timeout.
    QString waitForOpenedAddress(int timeoutMs);
    int openedCount() const;

    // Opens the stand-in's sign-in page at `authorizeAddress`, picks the account of `userId` and follows the
    // redirect. Returns the page the listener answered with, or the reason it could not.
    struct Landing {
        QString error;
        int status = 0;
        QByteArray page;
    };
    Landing signIn(StandinHttp& http, const QString& authorizeAddress, const QString& userId);

private:
    QStringList opened() const;

    QTemporaryDir m_folder;
    int m_taken = 0;
};

} // namespace velmora::testing
