#pragma once

// Tells the model that the network has become usable again, so that it can
// reconnect the live stream and sync. The application feeds it from the
// system's network information; tests call reportUsable() themselves.

#include <QNetworkInformation>
#include <QObject>

class Reachability : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void reportUsable() { emit becameUsable(); }

    // Starts following the system, where there is one to follow. The
    // application calls it once its window is on screen.
    virtual void watchSystem() { }

signals:
    void becameUsable();
};

// Follows QNetworkInformation: every change to a reachable state reports the
// network as usable. Without a backend that announces changes (no
// NetworkManager) it stays silent, and failed requests alone mark the model
// offline.
class SystemReachability : public Reachability {
    Q_OBJECT

public:
    // Loading the backends opens plugins, their libraries and a bus
    // connection: `Later` leaves that to watchSystem().
    enum class Start { Now, Later };
    explicit SystemReachability(Start start = Start::Now, QObject *parent = nullptr);

    void watchSystem() override;

    // What the system reported. A self-hosted server is often on a network
    // without internet (Site) or on the local link (Local): those are usable
    // as much as Online.
    void follow(QNetworkInformation::Reachability reachability);

private:
    bool m_watching = false;
};
