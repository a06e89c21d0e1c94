#pragma once

// A credential store in memory, for tests of the layers that keep credentials
// without the desktop's secret service. It can be told to fail like an
// unavailable keyring.

#include "server/Credentials.h"

class MemoryCredentialStore : public CredentialStore {
public:
    std::optional<Credentials> stored;
    bool available = true; // false: loads give nothing, saves fail
    int saves = 0;
    int removes = 0;

    QCoro::Task<std::optional<Credentials>> load() override
    {
        co_return available ? stored : std::nullopt;
    }

    QCoro::Task<bool> save(Credentials credentials) override
    {
        ++saves;
        if (!available)
            co_return false;
        stored = std::move(credentials);
        co_return true;
    }

    QCoro::Task<void> remove() override
    {
        ++removes;
        if (available)
            stored.reset();
        co_return;
    }
};
