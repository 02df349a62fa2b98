/*
 * Emits cameBack on each change from not online to online. When no reachability backend loads, no
 * reports arrive and the watch stays silent.
 */
#include "NetworkReturnWatch.h"

namespace velmora {

NetworkReturnWatch::NetworkReturnWatch(QObject* parent) : QObject(parent)
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation* information = QNetworkInformation::instance();
    m_online = information->reachability() == QNetworkInformation::Reachability::Online;
    connect(information, &QNetworkInformation::reachabilityChanged, this, &NetworkReturnWatch::follow);
}

void NetworkReturnWatch::follow(QNetworkInformation::Reachability reachability)
{
    const bool online = reachability == QNetworkInformation::Reachability::Online;
    // Only a transition counts: Online after Online, or any report other than Online, emits
    // nothing.
    const bool back = online && !m_online;
    m_online = online;
    if (back)
        emit cameBack();
}

} // namespace velmora
