#include "model/Reachability.h"

#include <QNetworkInformation>

SystemReachability::SystemReachability(QObject *parent)
    : Reachability(parent)
{
    if (!QNetworkInformation::loadDefaultBackend() && !QNetworkInformation::loadBackendByName(QStringLiteral("glib")))
        return;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return;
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
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
}
