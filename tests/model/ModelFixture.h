#pragma once

// What the model tests share: a clock whose waits are recorded and run a
// hundred times faster, the fake team server, an in-memory credential store,
// a reachability source the test drives, a data folder and settings in a
// temporary folder, and a browser that the test answers.

#include "model/AppModel.h"
#include "server/BrowserSignIn.h"
#include "store/EntryStore.h"
#include "support/AwaitTask.h"
#include "support/FakeSyncServer.h"
#include "support/MemoryCredentialStore.h"

#include <QCoroTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using Wait = ModelClock::Wait;
using Route = FakeSyncServer::Route;

// Records every wait; each one lasts its time divided by `speedup` (at least
// a millisecond). `fixedNow` stops the wall clock where the test wants it.
class TestClock : public ModelClock {
public:
    struct Slept {
        Wait purpose;
        std::chrono::milliseconds duration;
    };

    double speedup = 100;
    // Another speed for one kind of wait.
    std::map<Wait, double> speedupFor;
    std::optional<double> fixedNow;
    std::vector<Slept> slept;
    // How many waits of each kind have run their course.
    std::map<Wait, int> woke;

    double now() const override { return fixedNow ? *fixedNow : SystemClock().now(); }

    QCoro::Task<void> sleep(Wait purpose, std::chrono::milliseconds duration) override
    {
        slept.push_back({purpose, duration});
        const auto own = speedupFor.find(purpose);
        const double factor = own != speedupFor.end() ? own->second : speedup;
        const auto real = std::max<qint64>(1, qint64(double(duration.count()) / factor));
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds(real));
        co_await timer;
        ++woke[purpose];
    }

    std::vector<qint64> durations(Wait purpose) const
    {
        std::vector<qint64> out;
        for (const Slept &s : slept) {
            if (s.purpose == purpose)
                out.push_back(s.duration.count());
        }
        return out;
    }
    int count(Wait purpose) const { return int(durations(purpose).size()); }
};

struct ModelHarness {
    QTemporaryDir dir;
    FakeSyncServer server;
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
    std::shared_ptr<Reachability> reachability = std::make_shared<Reachability>();
    // Pages the model opened in the "browser", and what the browser does with each.
    std::vector<QUrl> opened;
    std::function<void(const QUrl &)> browser;

    QString dataFolder() const { return dir.filePath(QStringLiteral("data")); }

    AppModel::Environment environment()
    {
        AppModel::Environment env;
        env.clock = clock;
        env.credentialStore = store;
        env.reachability = reachability;
        env.openBrowser = [this](const QUrl &url) {
            opened.push_back(url);
            if (browser) {
                // The browser answers later, as a real one would.
                const auto answer = browser;
                QTimer::singleShot(0, [answer, url] { answer(url); });
            }
            return true;
        };
        env.computerName = [] { return QStringLiteral("Test Machine"); };
        env.dataFolder = dataFolder();
        env.settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        APIClient::Timeouts timeouts;
        timeouts.request = std::chrono::seconds(10);
        env.timeouts = timeouts;
        return env;
    }

    std::unique_ptr<AppModel> makeModel() { return std::make_unique<AppModel>(environment()); }

    // The credentials a sign-in of `account` would store.
    Credentials credentialsOf(const FakeSyncServer::Account &account)
    {
        const APIClient client(server.url(), account.token.token);
        Credentials c;
        c.server = server.url().toString();
        c.token = account.token.token;
        c.tokenId = account.token.id;
        c.orgId = account.orgId;
        c.me = awaitTask(client.me());
        return c;
    }

    // A browser that signs `userId` in: it registers a code for the page's
    // state and hands the callback to the waiting sign-in.
    void browserSignsIn(AppModel &model, const QString &userId, const QString &code = QStringLiteral("code-1"))
    {
        browser = [this, &model, userId, code](const QUrl &page) {
            const QString state = QUrlQuery(page).queryItemValue(QStringLiteral("state"));
            server.addSignInCode(code, userId);
            QUrl callback(QStringLiteral("kestrelmoor://auth"));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("state"), state);
            query.addQueryItem(QStringLiteral("code"), code);
            callback.setQuery(query);
            QVERIFY(model.webSignIn());
            QVERIFY(model.webSignIn()->deliver(callback.toString(QUrl::FullyEncoded)));
        };
    }
};

// A stopped entry of an hour for `memberId`, never seen by the server.
inline TimeEntry localEntry(const QString &id, const QString &memberId, const QString &day = QStringLiteral("2024-03-05"),
                            qint64 start = 1709629200)
{
    TimeEntry e;
    e.id = id;
    e.memberId = memberId;
    e.description = QStringLiteral("Work on ") + id;
    e.startAt = start;
    e.endAt = start + 3600;
    e.localDate = day;
    e.currency = QStringLiteral("EUR");
    return e;
}

// Writes `entry` with its pending change, as an edit of the person would.
inline void writeLocally(const AppModel &model, const TimeEntry &entry)
{
    model.db()->write([&](Db &db) { EntryStore::save(db, entry, entry.startAt); });
}

// Runs the event loop until the model's sync task has finished a round and
// is quiet again (status no longer syncing).
inline bool waitForSyncToSettle(const AppModel &model, int timeoutMs = 5000)
{
    QTest::qWait(5);
    return QTest::qWaitFor([&] { return model.syncStatus().kind != SyncStatus::Kind::Syncing
                                     && model.syncStatus().kind != SyncStatus::Kind::Idle; },
                           timeoutMs);
}

// A signed-in model of one account whose first round has run and whose sync
// task is quiet. `speedup` is the test clock's.
struct SyncedSession {
    ModelHarness h;
    FakeSyncServer::Account account;
    std::unique_ptr<AppModel> model;

    explicit SyncedSession(double speedup = 100)
    {
        h.clock->speedup = speedup;
        account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        model = h.makeModel();
        awaitTask(model->restore());
        settle();
    }

    // Waits until the sync task has ended.
    void settle()
    {
        QTest::qWait(2);
        QVERIFY(QTest::qWaitFor([this] { return !model->syncTaskActive(); }, 5000));
    }

    int pulls() const { return h.server.requestCount(Route::Pull); }
};
