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
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability r) {
        if (r == QNetworkInformation::Reachability::Online)
            reportUsable();
    });
}
