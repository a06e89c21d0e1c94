/*
 * Turns a trip through the browser into one awaited result. start() puts a shared record in
 * m_pending and suspends on it; deliver() with a matching link, or settle() with an error, takes
 * the record out, fills it and calls finish(), which queues the coroutine's resumption. Because
 * the record leaves m_pending before it is filled, a wait gets a single outcome, and a later link
 * or cancel() finds nothing to act on.
 */
#include "server/WebSignIn.h"

#include "server/APIError.h"
#include "server/BrowserSignIn.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrlQuery>

#include <coroutine>
#include <optional>

// Either link or error is set before finish() is called; await_resume() dereferences link whenever
// error is null.
struct WebSignIn::Pending {
    QString state;
    std::optional<QString> link;
    std::exception_ptr error;
    bool settled = false;
    std::coroutine_handle<> waiter;

    void finish()
    {
        // Set even when no coroutine waits yet: if the opener fails, start() settles the record
        // before its co_await, and await_ready() then skips the suspension.
        settled = true;
        if (!waiter || !QCoreApplication::instance())
            return;
        // Resumed from the event loop, so that whoever delivered or cancelled
        // is not running the sign-in's continuation inside its own call.
        const std::coroutine_handle<> handle = std::exchange(waiter, {});
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

namespace {

class CallbackWait {
public:
    explicit CallbackWait(std::shared_ptr<WebSignIn::Pending> pending)
        : m_pending(std::move(pending))
    {
    }
    bool await_ready() const { return m_pending->settled; }
    void await_suspend(std::coroutine_handle<> handle) { m_pending->waiter = handle; }
    QString await_resume() const
    {
        if (m_pending->error)
            std::rethrow_exception(m_pending->error);
        return *m_pending->link;
    }

private:
    // Shared, so the outcome can still be read if the WebSignIn is destroyed before the queued
    // resumption runs.
    std::shared_ptr<WebSignIn::Pending> m_pending;
};

std::exception_ptr didNotStart()
{
    return std::make_exception_ptr(APIError::server(0, QStringLiteral("The browser sign-in couldn't start.")));
}

} // namespace

bool WebSignIn::openInSystemBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

WebSignIn::WebSignIn(BrowserOpener opener, QObject *parent)
    : QObject(parent)
    , m_open(std::move(opener))
{
}

WebSignIn::~WebSignIn()
{
    settle(std::make_exception_ptr(APIError::server(0, QStringLiteral("The browser sign-in didn't finish."))));
}

QCoro::Task<QString> WebSignIn::start(QUrl connectPage)
{
    settle(std::make_exception_ptr(BrowserSignIn::Cancelled())); // a newer sign-in replaces the waiting one
    const QString state = QUrlQuery(connectPage).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (state.isEmpty())
        std::rethrow_exception(didNotStart());
    auto pending = std::make_shared<Pending>();
    pending->state = state;
    // Waiting before the browser opens: the callback may come back at once.
    m_pending = pending;
    if (!m_open || !m_open(connectPage)) {
        // The opener may have run code that settled this wait or began another. Only a record
        // still in place is failed, so a newer sign-in isn't ended by mistake.
        if (m_pending == pending)
            settle(didNotStart());
    }
    // Uses only the local record from here on, never a member, so the coroutine can finish after
    // this object is gone.
    co_return co_await CallbackWait(pending);
}

bool WebSignIn::deliver(const QString &link)
{
    if (!m_pending)
        return false;
    const std::optional<QString> state = BrowserSignIn::callbackState(link);
    if (!state || *state != m_pending->state)
        return false;
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
    pending->link = link;
    pending->finish();
    return true;
}

void WebSignIn::cancel()
{
    settle(std::make_exception_ptr(BrowserSignIn::Cancelled()));
}

void WebSignIn::settle(std::exception_ptr error)
{
    if (!m_pending)
        return;
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
    pending->error = std::move(error);
    pending->finish();
}
