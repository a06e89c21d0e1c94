#pragma once

// A credential store in memory, for tests of the layers that keep credentials
// without the desktop's secret service. It can be told to fail like an
// unavailable keyring.

#include "server/Credentials.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>

class MemoryCredentialStore : public CredentialStore {
public:
    std::optional<Credentials> stored;
    bool available = true; // false: loads give nothing, saves fail
    int saves = 0;
    int removes = 0;
    // How long each save and removal takes, like a real keyring's round trip.
    std::chrono::milliseconds delay {0};
    // How long a load takes (a keyring over D-Bus answers later; a locked
    // one waits for its password).
    std::chrono::milliseconds loadDelay {0};

    QCoro::Task<std::optional<Credentials>> load() override
    {
        if (loadDelay.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(loadDelay);
            co_await timer;
        }
        co_return available ? stored : std::nullopt;
    }

    QCoro::Task<bool> save(Credentials credentials) override
    {
        ++saves;
        co_await wait();
        if (!available)
            co_return false;
        stored = std::move(credentials);
        co_return true;
    }

    QCoro::Task<void> remove() override
    {
        ++removes;
        co_await wait();
        if (available)
            stored.reset();
    }

private:
    QCoro::Task<void> wait() const
    {
        if (delay.count() <= 0)
            co_return;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await timer;
    }
};
