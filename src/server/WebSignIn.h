#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

// Runs one browser sign-in at a time: opens the server's connect page in the
// system browser and waits until the application is handed the callback link
// of that sign-in (the single-instance handler passes the text of every link
// it receives to deliver()). Main thread only.
class WebSignIn : public QObject {
    Q_OBJECT

public:
    // Opens a URL outside the application; false when nothing could open it.
    using BrowserOpener = std::function<bool(const QUrl &)>;
    static bool openInSystemBrowser(const QUrl &url);

    explicit WebSignIn(BrowserOpener opener = openInSystemBrowser, QObject *parent = nullptr);
    ~WebSignIn() override;

    // Opens `connectPage` and waits for the "kestrelmoor://auth" callback that
    // carries the page's "state". Throws BrowserSignIn::Cancelled when
    // cancel() is called or a newer start() replaces this wait;
    // APIError::server(0, "The browser sign-in couldn't start.") when the
    // browser could not be opened; APIError::server(0, "The browser sign-in
    // didn't finish.") when this object goes away while waiting.
    QCoro::Task<QString> start(QUrl connectPage);

    bool isWaiting() const { return m_pending != nullptr; }

    // Completes the wait with `link` and returns true only when it is the
    // callback of the waiting sign-in (its state matches); any other link, a
    // stale or forged callback among them, changes nothing.
    bool deliver(const QString &link);

    // Ends the wait with BrowserSignIn::Cancelled; nothing when none waits.
    void cancel();

    struct Pending; // the state of one wait, shared with the awaiting coroutine

private:
    void settle(std::exception_ptr error);

    BrowserOpener m_open;
    std::shared_ptr<Pending> m_pending;
};
