#pragma once

#include <QNetworkInformation>
#include <QObject>

namespace velmora {

// Tells when the machine's network comes back online, where the platform reports reachability (on Linux
// through NetworkManager). Without such a backend it stays silent.
class NetworkReturnWatch : public QObject {
    Q_OBJECT
public:
    explicit NetworkReturnWatch(QObject* parent = nullptr);

    // Follows one reachability report; public so that the rule can be driven without a platform backend.
    void follow(QNetworkInformation::Reachability reachability);

signals:
    void cameBack();

private:
    bool m_online = true;
};

} // namespace velmora
