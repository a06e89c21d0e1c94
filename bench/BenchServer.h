#pragma once

// The fake team server for the benchmarks that need one answering.

#include "server/Credentials.h"
#include "support/FakeSyncServer.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>

namespace bench {

// The fake server on a thread of its own: the main thread measured is the
// client's alone. Every call to the server goes through run().
class ServerThread {
public:
    ServerThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        run([this] { m_server = std::make_unique<FakeSyncServer>(); });
    }
    ~ServerThread()
    {
        QThread *home = QThread::currentThread();
        run([this, home] {
            m_server.reset();
            m_context.moveToThread(home);
        });
        m_thread.quit();
        m_thread.wait();
    }

    // Runs `work` with the server on its thread and gives its result.
    template <class F> std::invoke_result_t<F &> run(F work)
    {
        using R = std::invoke_result_t<F &>;
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
        } else {
            std::optional<R> result;
            QMetaObject::invokeMethod(
                &m_context, [&] { result.emplace(work()); }, Qt::BlockingQueuedConnection);
            return std::move(*result);
        }
    }
    FakeSyncServer &server() { return *m_server; }

    // `session` signed in to a new account of this server, which sends its
    // live stream's keep-alive every 30 s as the real one does.
    Credentials signIn(Credentials session)
    {
        run([&] {
            const FakeSyncServer::Account account = m_server->addAccount();
            session.server = m_server->url().toString();
            session.token = account.token.token;
            session.tokenId = account.token.id;
            session.orgId = account.orgId;
            session.me.user.id = account.userId;
            session.me.orgs.front().orgId = account.orgId;
            session.me.orgs.front().memberId = account.memberId;
            m_server->setKeepAlive(std::chrono::seconds(30));
        });
        return session;
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<FakeSyncServer> m_server;
};

} // namespace bench
