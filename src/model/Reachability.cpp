/*
 * Turns the system's reachability changes into the single signal that the network is usable,
 * connecting to the network information at most once.
 */
#include "model/Reachability.h"

#include <QNetworkInformation>

SystemReachability::SystemReachability(Start start, QObject *parent)
    : Reachability(parent)
{
    if (start == Start::Now)
        watchSystem();
}

void SystemReachability::watchSystem()
{
    if (m_watching)
        return;
    // Set before a backend is tried, so a failed attempt also counts and later calls don't repeat
    // it.
    m_watching = true;
    if (!QNetworkInformation::loadDefaultBackend() && !QNetworkInformation::loadBackendByName(QStringLiteral("glib")))
        return;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return;
    // Only later changes arrive here; the state at the time of connecting is not reported.
    connect(info, &QNetworkInformation::reachabilityChanged, this, &SystemReachability::follow);
}

void SystemReachability::follow(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Local:
        reportUsable();
        break;
    // Losing the network, or not knowing its state, reports nothing.
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
}
